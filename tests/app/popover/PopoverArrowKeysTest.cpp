// Where the arrow keys move among a popover's controls, as they are laid out.

#include "popover/PopoverArrowKeys.h"

#include <gtest/gtest.h>

namespace {

using Kind = PopoverArrowMove::Kind;

QRect button(int column, int row)
{
    return QRect(30 + 120 * column, 60 + 28 * row, 80, 20);
}

} // namespace

TEST(PopoverArrowKeys, GoAlongTheColumnOrRowTheyAreLaidOutIn)
{
    // Two columns: three buttons on the left, two on the right starting level with the second.
    const QList<QRect> grid = {button(0, 0), button(0, 1), button(0, 2), button(1, 1), button(1, 2)};
    // A row of three, and a column of three.
    const QList<QRect> row = {button(0, 0), button(1, 0), button(2, 0)};
    const QList<QRect> column = {button(0, 0), button(0, 1), button(0, 2)};
    const struct {
        const char* what;
        const QList<QRect>& frames;
        int from;
        PopoverArrow arrow;
        Kind kind;
        int to;
    } cases[] = {
        {"down the left column", grid, 0, PopoverArrow::down, Kind::control, 1},
        {"up the right column", grid, 4, PopoverArrow::up, Kind::control, 3},
        {"across, level", grid, 2, PopoverArrow::right, Kind::control, 4},
        {"across to the nearest in line", grid, 0, PopoverArrow::right, Kind::control, 3},
        {"back across", grid, 3, PopoverArrow::left, Kind::control, 1},
        {"the column's end", grid, 2, PopoverArrow::down, Kind::stay, -1},
        {"the column's top", grid, 3, PopoverArrow::up, Kind::stay, -1},
        {"the right edge", grid, 4, PopoverArrow::right, Kind::stay, -1},
        {"a row has no column: in order", row, 1, PopoverArrow::down, Kind::inOrder, -1},
        {"along a row", row, 1, PopoverArrow::left, Kind::control, 0},
        {"a column has no row: in order", column, 1, PopoverArrow::right, Kind::inOrder, -1},
        {"nothing focused: in order", grid, -1, PopoverArrow::down, Kind::inOrder, -1},
    };
    for (const auto& c : cases) {
        const PopoverArrowMove move = popoverArrowMove(c.frames, c.from, c.arrow);
        EXPECT_EQ(move.kind, c.kind) << c.what;
        EXPECT_EQ(move.index, c.to) << c.what;
    }
}
