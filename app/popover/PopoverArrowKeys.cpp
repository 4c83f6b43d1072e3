#include "popover/PopoverArrowKeys.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace {

bool overlapsHorizontally(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right();
}

// Rows first: up and down the nearest row wins (all candidates share the column), and left or
// right the control most level with the focused one, then the nearest of those.
std::pair<int, int> distance(const QRect& from, const QRect& frame)
{
    return {std::abs(frame.center().y() - from.center().y()), std::abs(frame.center().x() - from.center().x())};
}

} // namespace

PopoverArrowMove popoverArrowMove(const QList<QRect>& frames, int current, PopoverArrow arrow)
{
    if (current < 0 || current >= frames.size())
        return {};
    const QRect from = frames[current];
    const bool vertical = arrow == PopoverArrow::up || arrow == PopoverArrow::down;
    const bool forward = arrow == PopoverArrow::down || arrow == PopoverArrow::right;

    // Whether `frame` lies on the key's side of the focused control, and whether on its other side.
    const auto onSide = [&](const QRect& frame, bool ahead) {
        if (vertical)
            return ahead == forward ? frame.center().y() > from.center().y() : frame.center().y() < from.center().y();
        return ahead == forward ? frame.left() > from.right() : frame.right() < from.left();
    };

    int best = -1;
    std::pair<int, int> bestDistance{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    bool anyInLine = false;
    for (int i = 0; i < frames.size(); ++i) {
        if (i == current)
            continue;
        const QRect& frame = frames[i];
        // Up and Down keep to the column: a control beside it is not above or below it.
        if (vertical && !overlapsHorizontally(frame, from))
            continue;
        if (onSide(frame, true) || onSide(frame, false))
            anyInLine = true;
        if (!onSide(frame, true))
            continue;
        const auto d = distance(from, frame);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best >= 0)
        return {PopoverArrowMove::Kind::control, best};
    return {anyInLine ? PopoverArrowMove::Kind::stay : PopoverArrowMove::Kind::inOrder, -1};
}
