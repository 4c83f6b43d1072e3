#pragma once

#include "pdfkit/core/PDFAnnotation.h"

// A rubber stamp. A stamp read from a file keeps its own appearance (often an image); a stamp
// made here is drawn from its name.
class PDFAnnotationStamp : public PDFAnnotation {
public:
    explicit PDFAnnotationStamp(const QRectF& bounds = QRectF());

    // "Approved", "Draft", ... (the PDF /Name).
    QString name() const { return m_name; }
    void setName(const QString& name);

    bool appearanceFollowsProperties() const override;
    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

private:
    friend struct PDFAnnotationReader;
    QString m_name = QStringLiteral("Draft");
    bool m_fromFile = false;
};
