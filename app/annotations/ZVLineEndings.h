#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// The shapes drawn at the ends of a line annotation, by the line style numbers the annotation
// stores (0 none, 1 square, 2 circle, 3 diamond, 4 open arrow, 5 closed arrow; anything else
// draws nothing). Sizes follow the line width w: a square end is 3w wide, an arrow 3w long and
// 3w across its base.

// The shape for `style` in the end's own frame: origin on the line's end point, positive x
// pointing outwards along the line (away from the other end). Empty for none and unknown styles.
QPainterPath ZVLineEndPath(int style, qreal lineWidth);

// The same shape placed on a line end: turned by `angle` (radians, counter-clockwise in a y-up
// space) and moved to `point`.
QPainterPath ZVLineEndPathAt(int style, QPointF point, qreal angle, qreal lineWidth);

// Strokes one line end with the painter's current pen colour, `lineWidth` wide and dashed by
// `dashPattern` (lengths in points; empty for solid). The shapes are only stroked: a closed arrow
// is an outlined triangle. The painter's state is left as it was.
void ZVDrawLineEnd(QPainter& painter, int style, const QList<qreal>& dashPattern, QPointF point, qreal angle,
                   qreal lineWidth);
