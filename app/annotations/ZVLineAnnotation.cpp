/*
 * Works out, in page space, whether a line annotation has any length, whether a point touches it,
 * and how much of the page to redraw for it. The line's points are offsets from a bounds origin.
 * The hit test reads bounds and border width from the annotation, while the redraw rectangle takes
 * both as arguments, so a caller can ask about bounds the line does not have at the moment.
 */
#include "ZVLineAnnotation.h"

#include "support/ZVGeometry.h"
#include "ZVInkGeometry.h"
#include "ZVLineEndings.h"

#include "pdfkit/core/PDFAnnotationLine.h"

#include <QPainterPathStroker>

#include <cmath>

namespace {

constexpr qreal kMinimumTolerance = 4.0;
constexpr qreal kMinimumMargin = 2.0;

qreal borderLineWidth(const PDFAnnotationLine& line)
{
    const auto border = line.border();
    return border ? border->lineWidth() : 0.0;
}

} // namespace

QRectF ZVLineDisplayRect(const QRectF& bounds, qreal lineWidth)
{
    const qreal twice = 2 * lineWidth;
    const qreal d = std::ceil(std::isnan(twice) ? kMinimumMargin : std::max(kMinimumMargin, twice));
    QRectF r = bounds.adjusted(-d, -d, d, d);
    // With a width of 3, d is 6: bounds of 100 by 10 first become 112 by 22, then 18 exceeds the
    // height of 10 and the result is 112 by 34.
    if (3 * d > bounds.width())
        r.adjust(-d, 0, d, 0);
    if (3 * d > bounds.height())
        r.adjust(0, -d, 0, d);
    return r;
}

namespace YExtensions {

bool isEmptyLine(const PDFAnnotationLine& line)
{
    return line.startPoint() == line.endPoint();
}

bool hitTest(const PDFAnnotationLine& line, QPointF pagePoint)
{
    const qreal half = borderLineWidth(line) / 2;
    const qreal t = std::isnan(half) ? kMinimumTolerance : std::max(kMinimumTolerance, half);
    return ZVPointNearSegment(pagePoint - line.bounds().topLeft(), line.startPoint(), line.endPoint(), t);
}

QRectF displayRectForBounds(const PDFAnnotationLine& line, const QRectF& bounds, qreal lineWidth)
{
    QRectF r = ZVLineDisplayRect(bounds, lineWidth);
    const QPointF s = bounds.topLeft() + line.startPoint(), e = bounds.topLeft() + line.endPoint();
    // Coinciding ends give the line no direction to turn the shapes by, and such a width gives no
    // stroke to measure.
    if (s == e || !(lineWidth > 0) || !std::isfinite(lineWidth))
        return r;
    // The ends stroked as they are drawn: mitred corners included.
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    // The angle runs from start to end; the start shape gets half a turn more, so that each shape
    // points away from the other end.
    const qreal angle = std::atan2(e.y() - s.y(), e.x() - s.x());
    const QPainterPath ends[] = {ZVLineEndPathAt(line.startLineStyle(), s, angle + M_PI, lineWidth),
                                 ZVLineEndPathAt(line.endLineStyle(), e, angle, lineWidth)};
    for (const QPainterPath& end : ends) {
        if (!end.isEmpty())
            r = ZVUnionRect(r, stroker.createStroke(end).boundingRect());
    }
    return r;
}

} // namespace YExtensions
