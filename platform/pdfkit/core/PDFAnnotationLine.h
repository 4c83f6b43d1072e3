#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QPointF>

enum PDFLineStyle : int {
    kPDFLineStyleNone = 0,
    kPDFLineStyleSquare = 1,
    kPDFLineStyleCircle = 2,
    kPDFLineStyleDiamond = 3,
    kPDFLineStyleOpenArrow = 4,
    kPDFLineStyleClosedArrow = 5,
};

// A straight line with optional end shapes. The points are relative to the bounds origin.
class PDFAnnotationLine : public PDFAnnotation {
public:
    explicit PDFAnnotationLine(const QRectF& bounds = QRectF());

    QPointF startPoint() const { return m_startPoint; }
    void setStartPoint(QPointF point);
    QPointF endPoint() const { return m_endPoint; }
    void setEndPoint(QPointF point);
    PDFLineStyle startLineStyle() const { return m_startLineStyle; }
    // Values outside PDFLineStyle read as none.
    void setStartLineStyle(int style);
    PDFLineStyle endLineStyle() const { return m_endLineStyle; }
    void setEndLineStyle(int style);

    bool appearanceFollowsProperties() const override { return true; }
    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

private:
    QPointF m_startPoint;
    QPointF m_endPoint;
    PDFLineStyle m_startLineStyle = kPDFLineStyleNone;
    PDFLineStyle m_endLineStyle = kPDFLineStyleNone;
};
