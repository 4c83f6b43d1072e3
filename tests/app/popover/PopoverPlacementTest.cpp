#include "popover/PopoverPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QRect kScreen(0, 0, 800, 600);
const QSize kSize(200, 100);
constexpr int kGap = 4;
// A window over most of the screen, its client area starting under a 30-pixel title bar.
const QRect kWindow(50, 30, 700, 540);

struct PlacementCase {
    const char* name;
    QRect anchor;
    QRect window;
    QRect expectedFrame;
    PopoverEdge expectedEdge;
    // The side the popover asks for: a button's drop-down below it, a note's editor on its left.
    PopoverEdge preferred = PopoverEdge::bottom;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class PopoverPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PopoverPlacementTest, OpensOnItsSideOfTheAnchorOnScreen)
{
    const PlacementCase& c = GetParam();
    const PopoverPlacement placement = placePopover(kSize, c.anchor, c.window, kScreen, kGap, c.preferred);
    EXPECT_EQ(placement.frame, c.expectedFrame);
    EXPECT_EQ(placement.edge, c.expectedEdge);
    EXPECT_TRUE(kScreen.contains(placement.frame));
    if (c.expectedEdge == PopoverEdge::bottom || c.expectedEdge == PopoverEdge::top) {
        EXPECT_TRUE(placement.frame.right() >= c.anchor.left() && placement.frame.left() <= c.anchor.right())
            << "it hangs from its anchor, not off to one side";
    }
}

// A 30 x 30 button in the middle of the screen spans x 385…414, y 285…314.
const QRect kMiddle(385, 285, 30, 30);

INSTANTIATE_TEST_SUITE_P(
    Cases, PopoverPlacementTest,
    ::testing::Values(PlacementCase{"below, centred on the button", kMiddle, kWindow, QRect(300, 319, 200, 100),
                                    PopoverEdge::bottom},
                      // A button of a bar under the title bar: below it, never up over the title bar.
                      PlacementCase{"button at the window's top", QRect(600, 70, 30, 30), kWindow,
                                    QRect(515, 104, 200, 100), PopoverEdge::bottom},
                      // The colour button at the bar's right end: slid left to stay in the window.
                      PlacementCase{"button at the window's right end", QRect(710, 70, 30, 30), kWindow,
                                    QRect(550, 104, 200, 100), PopoverEdge::bottom},
                      PlacementCase{"button at the window's left end", QRect(60, 70, 30, 30), kWindow,
                                    QRect(50, 104, 200, 100), PopoverEdge::bottom},
                      // A window narrower than the popover: the screen is the only bound.
                      PlacementCase{"narrow window", QRect(710, 70, 30, 30), QRect(650, 30, 120, 300),
                                    QRect(600, 104, 200, 100), PopoverEdge::bottom},
                      PlacementCase{"no window given", QRect(770, 70, 30, 30), QRect(), QRect(600, 104, 200, 100),
                                    PopoverEdge::bottom},
                      // No room below: above it.
                      PlacementCase{"button near the screen's bottom", QRect(385, 540, 30, 30), kWindow,
                                    QRect(300, 436, 200, 100), PopoverEdge::top},
                      // Exactly enough room is room.
                      PlacementCase{"just fits below", QRect(385, 466, 30, 30), kWindow, QRect(300, 500, 200, 100),
                                    PopoverEdge::bottom},
                      // Neither below nor above: beside it, level with its top, kept on screen.
                      PlacementCase{"tall anchor, room on the right", QRect(100, 30, 30, 540), kWindow,
                                    QRect(134, 30, 200, 100), PopoverEdge::right},
                      PlacementCase{"tall anchor, room on the left", QRect(700, 30, 30, 540), kWindow,
                                    QRect(496, 30, 200, 100), PopoverEdge::left},
                      // No side has room: the taller of below and above, on screen.
                      PlacementCase{"no room anywhere", QRect(0, 30, 800, 520), kWindow, QRect(300, 500, 200, 100),
                                    PopoverEdge::bottom},
                      // A note's editor: beside the note on its left, level with its top, else on its
                      // right, and below or above it only where neither side has room.
                      PlacementCase{"note, room on the left", QRect(385, 285, 24, 24), kWindow,
                                    QRect(181, 285, 200, 100), PopoverEdge::left, PopoverEdge::left},
                      PlacementCase{"note near the screen's left edge", QRect(100, 285, 24, 24), kWindow,
                                    QRect(128, 285, 200, 100), PopoverEdge::right, PopoverEdge::left},
                      PlacementCase{"wide note, no room on either side", QRect(150, 285, 500, 24), kWindow,
                                    QRect(300, 313, 200, 100), PopoverEdge::bottom, PopoverEdge::left},
                      // Level with the note's top would run out of the window: slid up, still beside it.
                      PlacementCase{"note near the window's bottom", QRect(385, 550, 24, 16), kWindow,
                                    QRect(181, 470, 200, 100), PopoverEdge::left, PopoverEdge::left}));

TEST(PopoverPlacement, NeverCoversItsAnchorWhereverItIsAndWhicheverSideItPrefers)
{
    // Buttons and notes all over the screen, of toolbar size and larger.
    for (const PopoverEdge preferred : {PopoverEdge::left, PopoverEdge::bottom, PopoverEdge::right, PopoverEdge::top}) {
        for (int x = 0; x + 30 <= kScreen.width(); x += 35) {
            for (int y = 0; y + 30 <= kScreen.height(); y += 35) {
                for (const QSize button : {QSize(30, 30), QSize(120, 24)}) {
                    const QRect anchor(QPoint(x, y), button);
                    if (!kScreen.contains(anchor))
                        continue;
                    const PopoverPlacement placement = placePopover(kSize, anchor, kWindow, kScreen, kGap, preferred);
                    ASSERT_TRUE(kScreen.contains(placement.frame)) << int(preferred) << ": " << x << "," << y;
                    ASSERT_FALSE(placement.frame.intersects(anchor)) << int(preferred) << ": " << x << "," << y;
                }
            }
        }
    }
}

TEST(PopoverPlacement, KeepsTheTopLeftOnAScreenTooSmallForIt)
{
    const QRect smallScreen(0, 0, 150, 80);
    const PopoverPlacement placement = placePopover(kSize, QRect(10, 10, 20, 20), QRect(), smallScreen, 4, PopoverEdge::bottom);
    EXPECT_EQ(placement.frame.topLeft(), QPoint(0, 0));
}

} // namespace
