#pragma once

#include <QColor>
#include <QPointF>

class QWidget;

// Drop shadows for widgets. QPainter has no shadow state, so the shadow is set on the widget
// (as its graphics effect) rather than on a drawing context.
namespace YExtensions {

// A process-wide factor applied to every blur radius and offset below; initially 1.0. Main thread.
qreal currentShadowScale();
void setCurrentShadowScale(qreal scale);

// Gives `widget` a drop shadow of that colour, blur radius and offset (y grows downwards, as on
// screen), each multiplied by the current scale. Replaces any graphics effect the widget had.
void setShadowWithColor(QWidget& widget, const QColor& color, qreal blurRadius, QPointF offset);
void setShadowWithColor(QWidget& widget, const QColor& color, qreal blurRadius, qreal yOffset);

} // namespace YExtensions
