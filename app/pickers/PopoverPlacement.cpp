#include "pickers/PopoverPlacement.h"

#include <algorithm>

namespace {

// Room between the anchor (plus the gap) and the screen's border on the side of `edge`.
int roomAt(PopoverEdge edge, const QRect& anchor, const QRect& screen, int gap)
{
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
    return std::max(low, std::min(start, low + span - length));
}

} // namespace

PopoverEdge oppositeEdge(PopoverEdge edge)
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
    return edge;
}

PopoverPlacement placePopover(const QSize& size, const QRect& anchor, PopoverEdge preferred, const QRect& screen,
                              int gap)
{
    PopoverEdge edge = preferred;
    const int needed = isHorizontal(preferred) ? size.width() : size.height();
    const int room = roomAt(preferred, anchor, screen, gap);
    if (room < needed && roomAt(oppositeEdge(preferred), anchor, screen, gap) > room)
        edge = oppositeEdge(preferred);

    QPoint origin;
    switch (edge) {
    case PopoverEdge::left:
        origin.setX(anchor.x() - gap - size.width());
        break;
    case PopoverEdge::right:
        origin.setX(anchor.x() + anchor.width() + gap);
        break;
    case PopoverEdge::top:
        origin.setY(anchor.y() - gap - size.height());
        break;
    case PopoverEdge::bottom:
        origin.setY(anchor.y() + anchor.height() + gap);
        break;
    }
    if (isHorizontal(edge))
        origin.setY(anchor.y() + (anchor.height() - size.height()) / 2);
    else
        origin.setX(anchor.x() + (anchor.width() - size.width()) / 2);

    origin.setX(keptInside(origin.x(), size.width(), screen.x(), screen.width()));
    origin.setY(keptInside(origin.y(), size.height(), screen.y(), screen.height()));
    return {QRect(origin, size), edge};
}
