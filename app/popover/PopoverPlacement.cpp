/*
 * Works out a popover's frame by plain rectangle arithmetic, with no state and no widgets touched.
 * The side is settled first, from the room between anchor and screen; that side then gives an
 * origin, which is slid to fit the window and lastly the screen. The screen step comes last so
 * that it wins wherever the two disagree.
 */
#include "popover/PopoverPlacement.h"

#include <algorithm>

namespace {

// Room between the anchor (plus the gap) and the screen's border on the side of `edge`.
int roomAt(PopoverEdge edge, const QRect& anchor, const QRect& screen, int gap)
{
    // Edges are computed as x + width because QRect::right() is one pixel less. The result is
    // negative when the anchor plus the gap reaches past the border. With a screen 1000 wide from
    // 0, an anchor at x 900 of width 50 and a gap of 4, the right has 46 and the left 896.
    switch (edge) {
    case PopoverEdge::left:
        return anchor.x() - gap - screen.x();
    case PopoverEdge::right:
        return screen.x() + screen.width() - (anchor.x() + anchor.width() + gap);
    case PopoverEdge::top:
        return anchor.y() - gap - screen.y();
    case PopoverEdge::bottom:
        return screen.y() + screen.height() - (anchor.y() + anchor.height() + gap);
    }
    return 0;
}

bool isHorizontal(PopoverEdge edge)
{
    return edge == PopoverEdge::left || edge == PopoverEdge::right;
}

// Keeps [start, start + length) inside [low, low + span); the low end wins when it cannot fit.
int keptInside(int start, int length, int low, int span)
{
    // With low 0 and span 1000, a length of 200 starting at 950 moves back to 800. A length of
    // 1200 gives min(950, -200), which max lifts to 0, so the overflow falls at the far end.
    return std::max(low, std::min(start, low + span - length));
}

PopoverEdge across(PopoverEdge edge)
{
    switch (edge) {
    case PopoverEdge::left:
        return PopoverEdge::right;
    case PopoverEdge::right:
        return PopoverEdge::left;
    case PopoverEdge::top:
        return PopoverEdge::bottom;
    case PopoverEdge::bottom:
        return PopoverEdge::top;
    }
    return PopoverEdge::bottom;
}

bool fitsAt(PopoverEdge edge, const QSize& size, const QRect& anchor, const QRect& screen, int gap)
{
    return roomAt(edge, anchor, screen, gap) >= (isHorizontal(edge) ? size.width() : size.height());
}

PopoverEdge chosenEdge(const QSize& size, const QRect& anchor, const QRect& screen, int gap, PopoverEdge preferred)
{
    // For a preferred bottom this tries bottom, top, right, left; for a preferred left it tries
    // left, right, bottom, top. An exact fit counts.
    const PopoverEdge sides[] = {
        preferred,
        across(preferred),
        isHorizontal(preferred) ? PopoverEdge::bottom : PopoverEdge::right,
        isHorizontal(preferred) ? PopoverEdge::top : PopoverEdge::left,
    };
    for (const PopoverEdge edge : sides) {
        if (fitsAt(edge, size, anchor, screen, gap))
            return edge;
    }
    // Nothing fits, so only the preferred axis is compared, and a tie stays with the preferred
    // side.
    return roomAt(preferred, anchor, screen, gap) >= roomAt(across(preferred), anchor, screen, gap) ? preferred
                                                                                                    : across(preferred);
}

} // namespace

PopoverPlacement placePopover(const QSize& size, const QRect& anchor, const QRect& window, const QRect& screen, int gap,
                              PopoverEdge preferred)
{
    const PopoverEdge edge = chosenEdge(size, anchor, screen, gap, preferred);
    QPoint origin;
    switch (edge) {
    case PopoverEdge::left:
        origin = QPoint(anchor.x() - gap - size.width(), anchor.y());
        break;
    case PopoverEdge::right:
        origin = QPoint(anchor.x() + anchor.width() + gap, anchor.y());
        break;
    case PopoverEdge::top:
        // The offset is negative for a popover wider than its anchor: 200 wide over an anchor at
        // 100 of width 40 starts at 20.
        origin = QPoint(anchor.x() + (anchor.width() - size.width()) / 2, anchor.y() - gap - size.height());
        break;
    case PopoverEdge::bottom:
        origin = QPoint(anchor.x() + (anchor.width() - size.width()) / 2, anchor.y() + anchor.height() + gap);
        break;
    }
    // A default QRect is invalid and skips this step. Only the coordinate along the chosen side
    // moves, which leaves the gap to the anchor intact.
    if (window.isValid()) {
        if (!isHorizontal(edge) && size.width() <= window.width())
            origin.setX(keptInside(origin.x(), size.width(), window.x(), window.width()));
        if (isHorizontal(edge) && size.height() <= window.height())
            origin.setY(keptInside(origin.y(), size.height(), window.y(), window.height()));
    }
    // Both coordinates are held here, so a popover too big for its side is pushed back over the
    // anchor.
    origin.setX(keptInside(origin.x(), size.width(), screen.x(), screen.width()));
    origin.setY(keptInside(origin.y(), size.height(), screen.y(), screen.height()));
    return {QRect(origin, size), edge};
}
