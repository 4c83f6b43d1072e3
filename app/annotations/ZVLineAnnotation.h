#pragma once

#include <QPointF>
#include <QRectF>

class PDFAnnotationLine;

// A line annotation's own geometry: its points are relative to its bounds origin.
namespace YExtensions {

// Whether the two points coincide (both coordinates exactly), as between the press that makes a
// line and the first drag. Such a line draws nothing.
bool isEmptyLine(const PDFAnnotationLine& line);

// Whether a page-space point lies within the larger of 4 and half the border width of the line's
// segment (near the segment, not only inside the bounds: a line is hit a little beyond them).
bool hitTest(const PDFAnnotationLine& line, QPointF pagePoint);

// The page rectangle to redraw for a line with these bounds and width: the bounds grown by
// d = ceil(max(2, 2 * width)) on every side, then by d more left and right when the bounds are
// under 3d wide and above and below when they are under 3d high, so the end shapes and the
// stroke of a nearly flat line are covered. Square and diamond ends on a slanting line reach
// further (a corner of the square points outwards): the rectangle is widened to hold them too.
QRectF displayRectForBounds(const PDFAnnotationLine& line, const QRectF& bounds, qreal lineWidth);

} // namespace YExtensions

// The margin rule of displayRectForBounds, without the end shapes.
QRectF ZVLineDisplayRect(const QRectF& bounds, qreal lineWidth);
