#pragma once

#include "graphics/ZVDrawnImage.h"

// The zoom picker's button artwork, drawn once per run and kept.
namespace PDFZoomImages {

// 54 x 32: "n%" in a rounded frame, a shape for the button to tint.
ZVDrawnImage stepImage(int percent);
// 64 x 72: "FIT WIDTH" or "FIT PAGE" with a dashed double arrow across or down.
ZVDrawnImage fitWidthImage();
ZVDrawnImage fitPageImage();

} // namespace PDFZoomImages
