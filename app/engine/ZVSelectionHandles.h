#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;

// One round selection handle centred on `centre`: a blue disc 1.75 * size across with a white
// rim 0.25 * size wide. The painter's state is left as it was.
void ZVDrawSelectionHandle(QPainter& painter, QPointF centre, qreal size);

// The eight handles of r (edge middles first, corners last, so corners are drawn on top).
void ZVDrawSelectionHandlesForRect(QPainter& painter, const QRectF& r, qreal size);
