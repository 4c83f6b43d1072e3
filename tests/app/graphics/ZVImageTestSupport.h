#pragma once

#include "graphics/ZVDrawnImage.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <cmath>

namespace zvimagetest {

// The pixel of `image` under a point given in points with the origin at the lower-left corner,
// the way the artwork is described.
inline QColor pixelAtPoint(const QImage& image, const QPointF& point)
{
    const qreal ratio = image.devicePixelRatio();
    const int x = int(std::floor(point.x() * ratio));
    const int y = int(std::floor((image.deviceIndependentSize().height() - point.y()) * ratio));
    return image.pixelColor(x, y);
}

// The same with the origin at the upper-left corner (cursor hot spots are measured that way).
inline QColor pixelAtTopLeftPoint(const QImage& image, const QPointF& point)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(std::floor(point.x() * ratio)), int(std::floor(point.y() * ratio)));
}

// How many pixels inside `rect` (in device pixels) have alpha above `threshold`.
inline int coveredPixels(const QImage& image, const QRect& rect, int threshold = 0)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y).alpha() > threshold)
                ++count;
    return count;
}

inline int coveredPixels(const QImage& image, int threshold = 0)
{
    return coveredPixels(image, image.rect(), threshold);
}

// A plain opaque rectangle of one colour at both densities, for composition tests.
inline ZVDrawnImage solidImage(const QSizeF& size, const QColor& color)
{
    return ZVDrawnImage::draw(size, [&](QPainter& p) { p.fillRect(QRectF(QPointF(0, 0), size), color); });
}

} // namespace zvimagetest
