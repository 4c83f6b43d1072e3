#pragma once

#include <QRect>
#include <QSize>

// The side of its anchor a popover opened on.
enum class PopoverEdge : int {
    left = 0,
    bottom = 1,
    right = 2,
    top = 3,
};

struct PopoverPlacement {
    QRect frame;      // in global (screen) coordinates
    PopoverEdge edge; // the side of the anchor it lies on
};

// Where a popover of `size` goes beside `anchor` (all rectangles in screen coordinates), `gap`
// pixels away from it, on the `preferred` side of it where it can:
//  - on the preferred side when there is room for it there, else on the side across from it;
//  - else on one of the other two sides where it fits: below before above, right before left;
//  - else (too big for any side) on the roomier of the preferred side and the one across from
//    it, overlapping the anchor only as far as the screen forces it.
// A drop-down of a toolbar button prefers the bottom: below it, else above it. The annotation
// bar's pickers and a note's editor prefer the left: beside the button or the note, else on its
// right.
// Below or above, it is centred on the anchor; beside, it starts level with the anchor's top.
// Then it slides along that side to stay inside `window` (the anchor's window frame) where it
// is smaller than that, and always inside `screen` (the screen's available area). Apart from the
// last case it never covers the anchor. A popover larger than the screen keeps its top left
// corner on it.
PopoverPlacement placePopover(const QSize& size, const QRect& anchor, const QRect& window, const QRect& screen, int gap,
                              PopoverEdge preferred);
