#pragma once

#include <QRect>
#include <QSize>

// The side of its anchor a popover opens on. The raw values are the ones callers pass around:
// 0 left of the anchor, 1 below it, 2 right of it, 3 above it.
enum class PopoverEdge : int {
    left = 0,
    bottom = 1,
    right = 2,
    top = 3,
};

// The edge across the anchor from `edge`.
PopoverEdge oppositeEdge(PopoverEdge edge);

struct PopoverPlacement {
    QRect frame;      // in global (screen) coordinates
    PopoverEdge edge; // the edge it was placed at
};

// Where a popover of `size` goes beside `anchor` (both in screen coordinates), `gap` pixels away
// from it, centred along the anchor's side. It opens at `preferred` unless there is no room for it
// there and more room across the anchor, in which case it flips to the opposite edge; then it is
// pushed back inside `screen`, so no part of it is ever off screen (a popover larger than the
// screen keeps its top left corner on it).
PopoverPlacement placePopover(const QSize& size, const QRect& anchor, PopoverEdge preferred, const QRect& screen,
                              int gap);
