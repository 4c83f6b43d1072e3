#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QList>
#include <QPointF>

enum PDFMarkupType : int {
    kPDFMarkupTypeHighlight = 0,
    kPDFMarkupTypeStrikeOut = 1,
    kPDFMarkupTypeUnderline = 2,
};

// Highlight, underline and strike-out over text. The quadrilaterals are four points each, in the
// order upper-left, upper-right, lower-left, lower-right, relative to the bounds origin.
class PDFAnnotationMarkup : public PDFAnnotation {
public:
    explicit PDFAnnotationMarkup(const QRectF& bounds = QRectF(), PDFMarkupType type = kPDFMarkupTypeHighlight);

    QString type() const override;

    PDFMarkupType markupType() const { return m_markupType; }
    void setMarkupType(int type);
    QList<QPointF> quadrilateralPoints() const { return m_quadrilateralPoints; }
    void setQuadrilateralPoints(const QList<QPointF>& points);

    bool appearanceFollowsProperties() const override { return true; }
    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

private:
    PDFMarkupType m_markupType = kPDFMarkupTypeHighlight;
    QList<QPointF> m_quadrilateralPoints;
};
