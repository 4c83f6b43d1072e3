/*
 * Works out where a popover goes from plain rectangles, without touching any widget. The side is
 * chosen first, by the room the screen leaves around the anchor; then the popover is laid against
 * that side and slid back inside the window and the screen. The chosen side is returned with the
 * frame, even when sliding has moved the popover.
 */
#include "pickers/PopoverPlacement.h"

#include <algorithm>

namespace {

// Room between the anchor (plus the gap) and the screen's border on the side of `edge`.
int roomAt(PopoverEdge edge, const QRect& anchor, const QRect& screen, int gap)
{
    // The result is negative when the anchor and gap already reach past the border. Far sides are
    // computed as x + width, because QRect::right() and bottom() lie one pixel short of that.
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
    // With low 0 and span 1000, a start of 950 and length of 100 give 900; a length of 1200 gives
    // -200, which the outer max raises to 0.
    return std::max(low, std::min(start, low + span - length));
}

PopoverEdge chosenEdge(const QSize& size, const QRect& anchor, const QRect& screen, int gap)
{
    // The order of the two loops is the order of preference: a side is taken as soon as it has
    // room, even if a later one has more.
    for (const PopoverEdge edge : {PopoverEdge::bottom, PopoverEdge::top}) {
        if (roomAt(edge, anchor, screen, gap) >= size.height())
            return edge;
    }
    for (const PopoverEdge edge : {PopoverEdge::right, PopoverEdge::left}) {
        if (roomAt(edge, anchor, screen, gap) >= size.width())
            return edge;
    }
    // Nothing fits, so the roomier of the two wins, below on a tie.
    return roomAt(PopoverEdge::bottom, anchor, screen, gap) >= roomAt(PopoverEdge::top, anchor, screen, gap)
               ? PopoverEdge::bottom
               : PopoverEdge::top;
}

} // namespace

PopoverPlacement placePopover(const QSize& size, const QRect& anchor, const QRect& window, const QRect& screen, int gap)
{
    const PopoverEdge edge = chosenEdge(size, anchor, screen, gap);
    QPoint origin;
    switch (edge) {
    case PopoverEdge::left:
        origin = QPoint(anchor.x() - gap - size.width(), anchor.y());
        break;
    case PopoverEdge::right:
        origin = QPoint(anchor.x() + anchor.width() + gap, anchor.y());
        break;
    case PopoverEdge::top:
        // An anchor at x 200, 40 wide, puts a popover 300 wide at 200 + (40 - 300) / 2 = 70.
        origin = QPoint(anchor.x() + (anchor.width() - size.width()) / 2, anchor.y() - gap - size.height());
        break;
    case PopoverEdge::bottom:
        origin = QPoint(anchor.x() + (anchor.width() - size.width()) / 2, anchor.y() + anchor.height() + gap);
        break;
    }
    // Left out beside the anchor, where sliding into the window could push the popover over the
    // anchor. It comes before the screen's limit, so the screen has the last word.
    if (!isHorizontal(edge) && window.isValid() && size.width() <= window.width())
        origin.setX(keptInside(origin.x(), size.width(), window.x(), window.width()));
    origin.setX(keptInside(origin.x(), size.width(), screen.x(), screen.width()));
    origin.setY(keptInside(origin.y(), size.height(), screen.y(), screen.height()));
    return {QRect(origin, size), edge};
}
