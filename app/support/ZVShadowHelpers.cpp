#include "ZVShadowHelpers.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

#include <cmath>

namespace {

qreal g_shadowScale = 1.0;

} // namespace

namespace YExtensions {

qreal currentShadowScale()
{
    return g_shadowScale;
}

void setCurrentShadowScale(qreal scale)
{
    if (std::isfinite(scale) && scale >= 0)
        g_shadowScale = scale;
}

void setShadowWithColor(QWidget& widget, const QColor& color, qreal blurRadius, QPointF offset)
{
    auto* effect = new QGraphicsDropShadowEffect; // the widget takes ownership
    effect->setColor(color);
    effect->setBlurRadius(blurRadius * g_shadowScale);
    effect->setOffset(offset * g_shadowScale);
    widget.setGraphicsEffect(effect);
}

void setShadowWithColor(QWidget& widget, const QColor& color, qreal blurRadius, qreal yOffset)
{
    setShadowWithColor(widget, color, blurRadius, QPointF(0, yOffset));
}

} // namespace YExtensions
