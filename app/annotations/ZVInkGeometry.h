#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// Geometry of freehand ink strokes. An ink annotation keeps its strokes relative to its bounds
// origin ("annotation space"); page space is annotation space moved by that origin.

// The bounds an ink annotation made from these page-space strokes gets: the union of the strokes'
// non-empty bounds, widened to whole points and grown by 8 on every side. With no strokes, a
// 16 x 16 square at (-8, -8).
QRectF ZVInkBoundsForPaths(const QList<QPainterPath>& pagePaths);

// The rectangle holding what is drawn: the bounds, unless they are empty (no width or height);
// then the strokes' extent widened to whole points and grown by 8.
QRectF ZVInkEnclosedBounds(const QRectF& bounds, const QList<QPainterPath>& paths);

// Whether page-space point p touches a stroke: p must lie inside the enclosed bounds, and within
// the larger of 4 and half the line width of a stroke's segment (measured to the segment's line,
// near the segment). Strokes and curves whose boxes are too far away are skipped before curves are
// flattened.
bool ZVInkHitTest(QPointF p, const QRectF& bounds, const QList<QPainterPath>& paths, qreal lineWidth);

// The page rectangle to redraw for strokes with these bounds and line width: the strokes grown by
// the line width (at least 1), widened to whole points, together with the bounds.
QRectF ZVInkDisplayRect(const QRectF& bounds, qreal lineWidth, const QList<QPainterPath>& paths);

// Copies of the paths moved by `offset`.
QList<QPainterPath> ZVTranslatedPaths(const QList<QPainterPath>& paths, QPointF offset);

// For each path, the end point of each of its segments in order (a curve gives only its end).
QList<QList<QPointF>> ZVInkPointLists(const QList<QPainterPath>& paths);

// The smallest rectangle with whole-number edges holding r; an empty r (no width or no height)
// gives the zero rectangle.
QRectF ZVIntegralRect(const QRectF& r);

// Union that skips empty rectangles (no width or no height) instead of stretching to them.
QRectF ZVUnionRect(const QRectF& a, const QRectF& b);
