#pragma once

#include <QImage>
#include <QSize>

namespace zvimage {

// A 32-bit image of `size`, uninitialised, or null when there is no memory for it; large ones in
// memory of their own (see PixelMemory.h).
QImage newImage(QSize size, QImage::Format format);

} // namespace zvimage
