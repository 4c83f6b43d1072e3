#pragma once

#include "graphics/ZVDrawnImage.h"

// The layout picker's button artwork: shapes for the buttons to tint, drawn once and kept.
namespace PDFLayoutImages {

// 28 x 32: one page of text lines.
ZVDrawnImage pageLayoutSingleImage();
// 48 x 32: two such pages side by side.
ZVDrawnImage pageLayoutDoubleImage();
// 48 x 48 windows: one view "A"; "A" and "B" side by side; "A" above "B".
ZVDrawnImage splitNoneImage();
ZVDrawnImage splitHoriImage();
ZVDrawnImage splitVertImage();

} // namespace PDFLayoutImages
