/*
 * Converts dashes between absolute lengths and QPen's multiples of the width, reads a path by
 * whole segments, and builds closed outlines. dashUnit supplies the scale in both dash directions,
 * so the pen's width should be set before its dash. segmentStarts maps segment indices to raw ones
 * for the element functions, which nonEmptyBounds uses in turn.
 */
#include "ZVPathHelpers.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// QPen draws a zero (cosmetic) width as one unit wide, dashes included.
qreal dashUnit(const QPen& pen)
{
    return pen.widthF() > 0 ? pen.widthF() : 1.0;
}

// Indices into the path's raw element list of the whole segments.
QList<int> segmentStarts(const QPainterPath& path)
{
    QList<int> starts;
    for (int i = 0; i < path.elementCount(); ++i) {
        // Qt stores a curve as one CurveToElement followed by two data elements. A move, a line
        // and a curve take raw indices 0 to 4 and give the starts 0, 1 and 2.
        if (path.elementAt(i).type != QPainterPath::CurveToDataElement)
            starts.append(i);
    }
    return starts;
}

} // namespace

namespace YExtensions {

QList<qreal> dashPattern(const QPen& pen)
{
    if (pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen)
        return {};
    QList<qreal> lengths = pen.dashPattern();
    const qreal unit = dashUnit(pen);
    for (qreal& l : lengths)
        l *= unit;
    return lengths;
}

void setDashPattern(QPen& pen, const QList<qreal>& lengths)
{
    const bool usable = !lengths.isEmpty() && std::all_of(lengths.begin(), lengths.end(), [](qreal l) {
        return std::isfinite(l) && l >= 0;
    }) && std::any_of(lengths.begin(), lengths.end(), [](qreal l) { return l > 0; });
    if (!usable) {
        pen.setStyle(Qt::SolidLine);
        return;
    }
    QList<qreal> pattern = lengths;
    // QPen expects pairs of dash and gap, so an odd list is doubled to an even length.
    if (pattern.size() % 2)
        pattern += lengths;
    // At width 2 the lengths 6 and 2 are stored as 3 and 1. Changing the width afterwards scales
    // the dash with it.
    const qreal unit = dashUnit(pen);
    for (qreal& l : pattern)
        l /= unit;
    pen.setDashPattern(pattern);
    pen.setDashOffset(0);
}

qsizetype elementCount(const QPainterPath& path)
{
    return segmentStarts(path).size();
}

QPointF associatedPointForElementAtIndex(const QPainterPath& path, qsizetype index)
{
    const QList<int> starts = segmentStarts(path);
    if (index < 0 || index >= starts.size())
        return {};
    const int raw = starts.at(index);
    const QPainterPath::Element& e = path.elementAt(raw);
    // The curve's own element is its first control point, the next is the second, and raw + 2 is
    // the end point.
    if (e.type == QPainterPath::CurveToElement && raw + 2 < path.elementCount())
        return path.elementAt(raw + 2);
    return e;
}

QRectF nonEmptyBounds(const QPainterPath& path)
{
    const QRectF bounds = path.boundingRect();
    if ((bounds.width() > 0 && bounds.height() > 0) || path.elementCount() == 0)
        return bounds;
    // Measures the segments' points without a curve's control points. A line from (0, 5) to (10,
    // 5) gives a box at (-0.1, 4.9), 10.2 wide and 0.2 high.
    const qsizetype count = elementCount(path);
    QPointF first = associatedPointForElementAtIndex(path, 0);
    qreal x0 = first.x(), x1 = first.x(), y0 = first.y(), y1 = first.y();
    for (qsizetype i = 1; i < count; ++i) {
        const QPointF p = associatedPointForElementAtIndex(path, i);
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(x0 - 0.1, y0 - 0.1, (x1 - x0) + 0.2, (y1 - y0) + 0.2);
}

namespace {

qreal cappedRadius(const QRectF& r, qreal radius)
{
    // One rounded corner spans the width but two share the height, hence the half. A rectangle 10
    // wide and 40 high reduces a radius of 30 to 10.
    return std::min({radius, r.width(), r.height() / 2});
}

// QPainterPath measures angles counter-clockwise on a y-down screen; in a y-up space the same
// numbers run the other way, hence the negated angles below.
void arc(QPainterPath& path, QPointF centre, qreal r, qreal fromDegrees, qreal sweepDegrees)
{
    // arcTo first draws a line from the current point to the start of the arc, which supplies the
    // straight edges between corners.
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -fromDegrees, -sweepDegrees);
}

// The rectangle with the two corners of one side rounded, drawn from the square side round.
QPainterPath roundedOnOneSide(const QRectF& rect, qreal radius, bool left)
{
    QPainterPath path;
    const qreal r = cappedRadius(rect, radius);
    // Written as a negation so that a NaN radius also takes the square path, as does a rectangle
    // of zero or negative size.
    if (!(r > 0)) {
        path.addRect(rect);
        return path;
    }
    const qreal x0 = rect.x(), x1 = rect.x() + rect.width(), y0 = rect.y(), y1 = rect.y() + rect.height();
    if (left) {
        // Goes up the square right side, round the upper left corner, then the lower left; closing
        // the path draws the lower edge.
        path.moveTo(x1, y0);
        path.lineTo(x1, y1);
        arc(path, {x0 + r, y1 - r}, r, 90, 90);
        arc(path, {x0 + r, y0 + r}, r, 180, 90);
    } else {
        // Goes down the square left side, then round the lower right and upper right corners,
        // leaving the upper edge to the close. Both variants run in the same direction.
        path.moveTo(x0, y1);
        path.lineTo(x0, y0);
        arc(path, {x1 - r, y0 + r}, r, 270, 90);
        arc(path, {x1 - r, y1 - r}, r, 0, 90);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath bezierPathWithLeftRoundedRect(const QRectF& rect, qreal radius)
{
    return roundedOnOneSide(rect, radius, true);
}

QPainterPath bezierPathWithRightRoundedRect(const QRectF& rect, qreal radius)
{
    return roundedOnOneSide(rect, radius, false);
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // addPolygon leaves the outline open; this adds the edge back to the first point.
    path.closeSubpath();
    return path;
}

} // namespace YExtensions
