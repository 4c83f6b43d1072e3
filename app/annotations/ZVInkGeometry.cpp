/*
 * Measures ink strokes for bounds, redrawing and hit testing, and shifts them between page and
 * annotation space. Stroke boxes are joined by ZVUnionRect and widened to whole points by
 * ZVIntegralRect. A hit test narrows from the enclosed bounds to a stroke's box and then to its
 * segments, leaving the costly flattening of curves to last.
 */
#include "ZVInkGeometry.h"

#include "support/ZVGeometry.h"
#include "support/ZVPathHelpers.h"

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kInkMargin = 8.0;
// Curves are flattened at this scale: Qt flattens to within half a unit, so a curve strays at
// most 1/32 point from its segments.
constexpr qreal kFlatteningScale = 16.0;

// Written as negated comparisons so that a NaN size counts as empty, as a negative one does.
bool isEmptyRect(const QRectF& r)
{
    return !(r.width() > 0) || !(r.height() > 0);
}

// Lower and left edges inside, upper and right edges outside; nothing is inside an empty rectangle.
bool pointInRect(QPointF p, const QRectF& r)
{
    return !isEmptyRect(r) && p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y()
           && p.y() < r.y() + r.height();
}

QRectF grown(const QRectF& r, qreal d)
{
    return r.adjusted(-d, -d, d, d);
}

// Growth is applied before the union, because ZVUnionRect skips a box without width or height: a
// flat box grown by 1 is 2 high and counts.
QRectF strokesExtent(const QList<QPainterPath>& paths, qreal growth)
{
    QRectF r;
    for (const QPainterPath& path : paths)
        r = ZVUnionRect(r, grown(YExtensions::nonEmptyBounds(path), growth));
    return r;
}

// A width of 20 gives 10, a width of 6 gives 4.
qreal hitTolerance(qreal lineWidth)
{
    const qreal half = lineWidth / 2;
    return std::isnan(half) ? 4.0 : std::max(4.0, half);
}

bool curveNear(QPointF q, QPointF from, QPointF c1, QPointF c2, QPointF end, qreal t)
{
    // A Bézier curve stays within the box of its four control points, so a point outside that box
    // grown by t cannot be near the curve.
    const qreal minX = std::min({from.x(), c1.x(), c2.x(), end.x()}) - t;
    const qreal maxX = std::max({from.x(), c1.x(), c2.x(), end.x()}) + t;
    const qreal minY = std::min({from.y(), c1.y(), c2.y(), end.y()}) - t;
    const qreal maxY = std::max({from.y(), c1.y(), c2.y(), end.y()}) + t;
    if (q.x() < minX || q.x() > maxX || q.y() < minY || q.y() > maxY)
        return false;

    QPainterPath curve(from);
    curve.cubicTo(c1, c2, end);
    const QTransform up = QTransform::fromScale(kFlatteningScale, kFlatteningScale);
    const QTransform down = QTransform::fromScale(1 / kFlatteningScale, 1 / kFlatteningScale);
    for (const QPolygonF& scaled : curve.toSubpathPolygons(up)) {
        // The polygons come back in scaled units, while q and t are in annotation units.
        const QPolygonF polygon = down.map(scaled);
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            if (ZVPointNearSegment(q, polygon.at(i - 1), polygon.at(i), t))
                return true;
        }
    }
    return false;
}

bool pathNear(QPointF q, const QPainterPath& path, qreal t)
{
    QPointF current(0, 0);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            current = e;
            break;
        case QPainterPath::LineToElement:
            if (ZVPointNearSegment(q, current, e, t))
                return true;
            current = e;
            break;
        case QPainterPath::CurveToElement: {
            // A curve takes three elements, its own and two data elements; one cut short ends the
            // search without a hit.
            if (i + 2 >= path.elementCount())
                return false;
            const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            if (curveNear(q, current, c1, c2, end, t))
                return true;
            current = end;
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return false;
}

} // namespace

QRectF ZVIntegralRect(const QRectF& r)
{
    if (isEmptyRect(r))
        return QRectF(0, 0, 0, 0);
    // An x of 1.2 with a width of 2.5 ends at 3.7, so the result runs from 1 to 4.
    const qreal x0 = std::floor(r.x()), y0 = std::floor(r.y());
    const qreal x1 = std::ceil(r.x() + r.width()), y1 = std::ceil(r.y() + r.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QRectF ZVUnionRect(const QRectF& a, const QRectF& b)
{
    if (isEmptyRect(a))
        return isEmptyRect(b) ? QRectF() : b;
    if (isEmptyRect(b))
        return a;
    return a.united(b);
}

QRectF ZVInkBoundsForPaths(const QList<QPainterPath>& pagePaths)
{
    // A joined box from (10.3, 20) to (15.2, 24.5) widens to (10, 20) to (16, 25), and the margin
    // makes it (2, 12) to (24, 33).
    return grown(ZVIntegralRect(strokesExtent(pagePaths, 0)), kInkMargin);
}

QRectF ZVInkEnclosedBounds(const QRectF& bounds, const QList<QPainterPath>& paths)
{
    if (!isEmptyRect(bounds))
        return bounds;
    return grown(ZVIntegralRect(strokesExtent(paths, 0)), kInkMargin);
}

bool ZVInkHitTest(QPointF p, const QRectF& bounds, const QList<QPainterPath>& paths, qreal lineWidth)
{
    if (!pointInRect(p, ZVInkEnclosedBounds(bounds, paths)))
        return false;
    const qreal t = hitTolerance(lineWidth);
    const QPointF q = p - bounds.topLeft();
    for (const QPainterPath& path : paths) {
        if (pointInRect(q, grown(YExtensions::nonEmptyBounds(path), t)) && pathNear(q, path, t))
            return true;
    }
    return false;
}

QRectF ZVInkDisplayRect(const QRectF& bounds, qreal lineWidth, const QList<QPainterPath>& paths)
{
    const qreal w = std::isnan(lineWidth) ? 1.0 : std::max(1.0, lineWidth);
    // The origin may be fractional, so the move comes before the widening. Strokes from x 5 to 9
    // with width 3 and origin 100.5 cover 102.5 to 112.5, which becomes 102 to 113.
    const QRectF strokes = strokesExtent(paths, w).translated(bounds.topLeft());
    return ZVUnionRect(ZVIntegralRect(strokes), bounds);
}

QList<QPainterPath> ZVTranslatedPaths(const QList<QPainterPath>& paths, QPointF offset)
{
    QList<QPainterPath> moved;
    moved.reserve(paths.size());
    for (const QPainterPath& path : paths)
        moved.append(path.translated(offset));
    return moved;
}

QList<QList<QPointF>> ZVInkPointLists(const QList<QPainterPath>& paths)
{
    // The starting point of a path is listed as well: a move, a line and a curve are five elements
    // and give three points.
    QList<QList<QPointF>> lists;
    lists.reserve(paths.size());
    for (const QPainterPath& path : paths) {
        QList<QPointF> points;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::ElementType type = path.elementAt(i).type;
            if (type == QPainterPath::CurveToElement) {
                if (i + 2 < path.elementCount())
                    points.append(path.elementAt(i + 2));
                i += 2;
            } else if (type != QPainterPath::CurveToDataElement) {
                points.append(path.elementAt(i));
            }
        }
        lists.append(points);
    }
    return lists;
}
