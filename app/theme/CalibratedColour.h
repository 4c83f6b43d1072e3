#pragma once

#include <QColor>

// The two ways theme colours are given: 0-255 components and grey levels, both opaque.
inline QColor calibratedRGB(int r, int g, int b)
{
    return QColor(r, g, b);
}

inline QColor calibratedWhite(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}
