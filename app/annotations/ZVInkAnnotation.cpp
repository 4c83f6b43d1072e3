/*
 * Joins an ink annotation to the stateless geometry functions: bounds, strokes and border width
 * are read afresh on each call and passed on, so results follow the annotation's current values.
 */
#include "ZVInkAnnotation.h"

#include "ZVInkGeometry.h"

#include "pdfkit/core/PDFAnnotationInk.h"

namespace YExtensions {

qreal borderLineWidth(const PDFAnnotationInk& ink)
{
    const auto border = ink.border();
    return border ? border->lineWidth() : 0.0;
}

void addPagePaths(PDFAnnotationInk& ink, const QList<QPainterPath>& pagePaths)
{
    // The strokes are stored relative to this corner, the one with the smallest x and y, so the
    // bounds must be final by now. With the origin at (92, 192), page point (100, 200) is stored
    // as (8, 8).
    const QPointF origin = ink.bounds().topLeft();
    for (const QPainterPath& path : ZVTranslatedPaths(pagePaths, -origin))
        ink.addBezierPath(path);
}

QRectF enclosedBounds(const PDFAnnotationInk& ink)
{
    return ZVInkEnclosedBounds(ink.bounds(), ink.paths());
}

bool hitTest(const PDFAnnotationInk& ink, QPointF pagePoint)
{
    return ZVInkHitTest(pagePoint, ink.bounds(), ink.paths(), borderLineWidth(ink));
}

QRectF displayRectForBounds(const PDFAnnotationInk& ink, const QRectF& bounds, qreal lineWidth)
{
    return ZVInkDisplayRect(bounds, lineWidth, ink.paths());
}

QRectF displayRect(const PDFAnnotationInk& ink)
{
    return displayRectForBounds(ink, ink.bounds(), borderLineWidth(ink));
}

void moveByOffset(PDFAnnotationInk& ink, QPointF offset)
{
    ink.setPaths(ZVTranslatedPaths(ink.paths(), offset));
}

QList<QPainterPath> pagePaths(const PDFAnnotationInk& ink)
{
    return ZVTranslatedPaths(ink.paths(), ink.bounds().topLeft());
}

QList<QList<QPointF>> pointLists(const PDFAnnotationInk& ink)
{
    return ZVInkPointLists(ink.paths());
}

} // namespace YExtensions
