#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

// A copy of `image` in which every painted pixel takes `color` and keeps its own coverage
// (source-atop). The original is not changed; a null image gives a null image.
QImage vq_imageTintedWith(const QImage& image, const QColor& color);
QPixmap vq_imageTintedWith(const QPixmap& pixmap, const QColor& color);
