#pragma once

#include <QColor>

// A colour written as red, green and blue on the 0-255 scale and alpha on the 0-1 scale.
inline QColor vq_colorRGBA(qreal red, qreal green, qreal blue, qreal alpha)
{
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), float(alpha));
}
