#pragma once

// How a newly loaded document is sized in its view: as it comes, to the view's width, or whole
// pages in view. Stored as this integer under "DefaultScaleMode".
enum class PDFViewScaleMode : int {
    none = 0,
    fitWidth = 1,
    fitPage = 2,
};
