#include "pickers/PopoverPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QRect kScreen(0, 0, 800, 600);
const QSize kSize(200, 100);
constexpr int kGap = 4;

struct PlacementCase {
    const char* name;
    QRect anchor;
    PopoverEdge preferred;
    QRect expectedFrame;
    PopoverEdge expectedEdge;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class PopoverPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PopoverPlacementTest, PlacesBesideTheAnchorAndKeepsOnScreen)
{
    const PlacementCase& c = GetParam();
    const PopoverPlacement placement = placePopover(kSize, c.anchor, c.preferred, kScreen, kGap);
    EXPECT_EQ(placement.frame, c.expectedFrame);
    EXPECT_EQ(placement.edge, c.expectedEdge);
    EXPECT_TRUE(kScreen.contains(placement.frame));
}

// A 100 x 20 anchor in the middle of the screen spans x 350…449, y 290…309.
const QRect kMiddle(350, 290, 100, 20);

INSTANTIATE_TEST_SUITE_P(
    Edges, PopoverPlacementTest,
    ::testing::Values(
        // With room, each edge opens on its own side, centred along the anchor.
        PlacementCase{"below", kMiddle, PopoverEdge::bottom, QRect(300, 314, 200, 100), PopoverEdge::bottom},
        PlacementCase{"above", kMiddle, PopoverEdge::top, QRect(300, 186, 200, 100), PopoverEdge::top},
        PlacementCase{"left", kMiddle, PopoverEdge::left, QRect(146, 250, 200, 100), PopoverEdge::left},
        PlacementCase{"right", kMiddle, PopoverEdge::right, QRect(454, 250, 200, 100), PopoverEdge::right},
        // No room at the preferred edge: it flips across the anchor.
        PlacementCase{"below flips up", QRect(350, 560, 100, 20), PopoverEdge::bottom, QRect(300, 456, 200, 100),
                      PopoverEdge::top},
        PlacementCase{"above flips down", QRect(350, 10, 100, 20), PopoverEdge::top, QRect(300, 34, 200, 100),
                      PopoverEdge::bottom},
        PlacementCase{"left flips right", QRect(20, 290, 100, 20), PopoverEdge::left, QRect(124, 250, 200, 100),
                      PopoverEdge::right},
        PlacementCase{"right flips left", QRect(680, 290, 100, 20), PopoverEdge::right, QRect(476, 250, 200, 100),
                      PopoverEdge::left},
        // Exactly enough room is room.
        PlacementCase{"just fits below", QRect(350, 476, 100, 20), PopoverEdge::bottom, QRect(300, 500, 200, 100),
                      PopoverEdge::bottom},
        // Centring would cross the side borders: pushed back inside, still below the anchor.
        PlacementCase{"near the left border", QRect(0, 100, 40, 20), PopoverEdge::bottom, QRect(0, 124, 200, 100),
                      PopoverEdge::bottom},
        PlacementCase{"near the right border", QRect(770, 100, 30, 20), PopoverEdge::bottom,
                      QRect(600, 124, 200, 100), PopoverEdge::bottom},
        // A tall anchor with no room on either side: the edge with more room, kept on screen.
        PlacementCase{"no room either way", QRect(0, 30, 800, 520), PopoverEdge::bottom, QRect(300, 500, 200, 100),
                      PopoverEdge::bottom}));

TEST(PopoverPlacement, KeepsTheTopLeftOnAScreenTooSmallForIt)
{
    const QRect smallScreen(0, 0, 150, 80);
    const PopoverPlacement placement = placePopover(kSize, QRect(10, 10, 20, 20), PopoverEdge::right, smallScreen, 4);
    EXPECT_EQ(placement.frame.topLeft(), QPoint(0, 0));
}

TEST(PopoverPlacement, OppositeEdges)
{
    EXPECT_EQ(oppositeEdge(PopoverEdge::left), PopoverEdge::right);
    EXPECT_EQ(oppositeEdge(PopoverEdge::right), PopoverEdge::left);
    EXPECT_EQ(oppositeEdge(PopoverEdge::top), PopoverEdge::bottom);
    EXPECT_EQ(oppositeEdge(PopoverEdge::bottom), PopoverEdge::top);
}

} // namespace
