#pragma once

#include <QImage>
#include <QRect>

// Helpers for pixel images.
namespace YExtensions {

// Sets every byte of the image's pixels to 0 (transparent black in the formats with alpha).
void clear(QImage& image);

// The bounding box, in pixel coordinates (y down), of what stands out from the background: the
// background is the colour of the pixel at (2, 2), a 2-pixel border is ignored, and a pixel
// counts when some channel differs from the background by 3 or more and more than 8 of its
// neighbours within 5 pixels differ too (so lone specks of noise do not). An empty QRect when
// nothing stands out or the image is too small to have an inside.
QRect foregroundRect(const QImage& image);

} // namespace YExtensions
