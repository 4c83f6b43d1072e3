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

// Where a popover of `size` goes beside `anchor` (the button it opens from; all rectangles in
// screen coordinates), `gap` pixels away from it, so that it reads as that button's drop-down:
//  - below the anchor when there is room for it there, else above it when there is room there;
//  - else to the right of the anchor, else to its left, when it fits there;
//  - else (too big for any side) on the taller of below and above, overlapping the anchor only
//    as far as the screen forces it.
// Below or above, it is centred on the anchor and then slid sideways to stay inside `window`
// (the anchor's window frame) when it is narrower than that, and always inside `screen` (the
// screen's available area); beside, it starts level with the anchor's top and slides up or down
// to stay on the screen. Apart from the last case it never covers the anchor. A popover larger
// than the screen keeps its top left corner on it.
PopoverPlacement placePopover(const QSize& size, const QRect& anchor, const QRect& window, const QRect& screen,
                              int gap);
