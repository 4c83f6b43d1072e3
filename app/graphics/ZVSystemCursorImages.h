#pragma once

#include "graphics/ZVCursorImage.h"

// Pictures of the desktop's standard cursors, drawn here because Qt hands out their shapes but not
// their images, and a composite cursor needs the picture. Each is drawn once and kept.
namespace ZVSystemCursorImages {
const ZVCursorImage& arrow();
const ZVCursorImage& iBeam();
const ZVCursorImage& crosshair();
const ZVCursorImage& openHand();
const ZVCursorImage& closedHand();
} // namespace ZVSystemCursorImages
