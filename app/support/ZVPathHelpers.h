#pragma once

#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <initializer_list>

// Helpers for paths and the pen they are stroked with. A path's dash lives in its QPen; these
// accessors speak in absolute lengths (points), as annotation borders store them, while QPen
// counts dash lengths in multiples of its width.
namespace YExtensions {

// The dash lengths in points; empty for a solid line.
QList<qreal> dashPattern(const QPen& pen);

// Sets the dash (phase 0) from lengths in points. An empty list, or one with a negative,
// non-finite or all-zero length, makes the line solid. An odd number of lengths repeats once
// (3 becomes 3 3), as PostScript dashes do.
void setDashPattern(QPen& pen, const QList<qreal>& lengths);

// Element indices count whole segments: a move, a line or a curve (a curve is one element with
// its two control points and end point). For a curve the answer is its end point; for the others
// their only point. An index out of range gives (0, 0).
qsizetype elementCount(const QPainterPath& path);
QPointF associatedPointForElementAtIndex(const QPainterPath& path, qsizetype index);

// The path's bounds, or, when they have no area (a straight horizontal or vertical stroke), the
// box around its points grown by 0.1 on every side.
QRectF nonEmptyBounds(const QPainterPath& path);

// The rectangle with its two left (right) corners rounded; the radius is capped by the width and
// half the height, and with a radius of 0 or less the rectangle stays square. Coordinates have y
// upwards, as in page space.
QPainterPath bezierPathWithLeftRoundedRect(const QRectF& rect, qreal radius);
QPainterPath bezierPathWithRightRoundedRect(const QRectF& rect, qreal radius);

// The closed outline through `points` in order, as the drawn artwork writes its shapes.
QPainterPath polygon(std::initializer_list<QPointF> points);

} // namespace YExtensions
