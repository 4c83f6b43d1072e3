#pragma once

#include "pdfkit/core/PDFAnnotation.h"

// Circle and square: an outline in the colour, filled with the interior colour when there is
// one (invalid for none).
class PDFAnnotationShape : public PDFAnnotation {
public:
    QColor interiorColor() const { return m_interiorColor; }
    void setInteriorColor(const QColor& color);

    bool appearanceFollowsProperties() const override { return true; }
    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

protected:
    PDFAnnotationShape(const QString& type, const QRectF& bounds);

private:
    QColor m_interiorColor;
};

class PDFAnnotationCircle : public PDFAnnotationShape {
public:
    explicit PDFAnnotationCircle(const QRectF& bounds = QRectF())
        : PDFAnnotationShape(PDFAnnotationSubtypeCircle, bounds)
    {
    }
};

class PDFAnnotationSquare : public PDFAnnotationShape {
public:
    explicit PDFAnnotationSquare(const QRectF& bounds = QRectF())
        : PDFAnnotationShape(PDFAnnotationSubtypeSquare, bounds)
    {
    }
};
