/*
 * Renders the shared provider's icons, the separator line and the page-number bubble into images,
 * then reads single pixels back to check colour and extent. Widgets go through paintedImage, so no
 * window has to be shown, while icons hand out their own bitmap for a given device pixel ratio.
 * The icon and bubble tests switch the process-wide current theme, so they run in fixtures that
 * put the blue theme back afterwards; the line tests use no theme fixture.
 */
#include "controls/ZVCommonImageProvider.h"
#include "controls/ZVMagicLineView.h"
#include "controls/ZVNumberBubble.h"

#include "ControlsTestSupport.h"

#include <QAccessible>

#include <functional>

using zvcontrols::paintedImage;

namespace {

QRgb opaque(int r, int g, int b)
{
    // qRgb sets alpha to 255, so comparing with this value also demands that the pixel is fully
    // opaque.
    return qRgb(r, g, b);
}

// A point inside the pane badge's disc and clear of its letter.
QRgb badgeFill(const ZVDrawnImage& image, qreal ratio = 1.0)
{
    // pixel() counts device pixels, so the point (3, 8) has to be scaled by the ratio: at 2.0 it
    // becomes pixel (6, 16).
    return image.representation(ratio).pixel(int(3 * ratio), int(8 * ratio));
}

class CommonImageProviderTest : public zvcontrols::ThemedTest {
protected:
    ZVCommonImageProvider* icons = ZVCommonImageProvider::shared();
};

TEST_F(CommonImageProviderTest, KeepsEachIconUntilTheThemeIsAboutToChange)
{
    const ZVDrawnImage first = icons->primaryIndicatorOnStateIcon();
    const ZVDrawnImage second = icons->primaryIndicatorOnStateIcon();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSizeF(17, 17));
    // Equal cache keys mean both images share the same data. A fresh drawing would get a new key
    // even if its pixels were identical, so this proves the icon was kept and not redrawn.
    EXPECT_EQ(first.representation(1).cacheKey(), second.representation(1).cacheKey());
    EXPECT_EQ(icons->enabledMarkIcon().size(), QSizeF(14, 14));

    // The switch has to drop the kept icon, while the copy in first stays alive for the
    // comparisons below.
    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    const ZVDrawnImage redrawn = icons->primaryIndicatorOnStateIcon();
    EXPECT_NE(redrawn.representation(1).cacheKey(), first.representation(1).cacheKey());
    EXPECT_EQ(badgeFill(redrawn), opaque(255, 68, 60));
    EXPECT_EQ(badgeFill(redrawn, 2.0), opaque(255, 68, 60));
    EXPECT_EQ(badgeFill(first), ZVThemeProvider::blue()->primaryColor().rgb()) << "handed-out images keep their colour";
}

// The theme is held as a function and fetched when its case runs. The expected colour is a
// function of that theme, so a case can either pin a fixed value or ask the theme for the role it
// should use.
struct IconCase {
    const char* name;
    ZVTheme* (*theme)();
    ZVDrawnImage (ZVCommonImageProvider::*icon)();
    QRgb (*expected)(ZVTheme*);
};

TEST_F(CommonImageProviderTest, DrawsEachIconInItsThemeColour)
{
    const IconCase cases[] = {
        {"night B uses the primary colour", &ZVThemeProvider::night,
         &ZVCommonImageProvider::secondaryIndicatorOnStateIcon, [](ZVTheme*) { return qRgb(58, 123, 226); }},
        {"sunset B uses the secondary colour", &ZVThemeProvider::sunset,
         &ZVCommonImageProvider::secondaryIndicatorOnStateIcon, [](ZVTheme*) { return qRgb(182, 126, 6); }},
        {"off A uses the disabled colour", &ZVThemeProvider::night,
         &ZVCommonImageProvider::primaryIndicatorOffStateIcon,
         [](ZVTheme* t) { return t->disabledControlColor().rgb(); }},
        {"off B uses the disabled colour", &ZVThemeProvider::green,
         &ZVCommonImageProvider::secondaryIndicatorOffStateIcon,
         [](ZVTheme* t) { return t->disabledControlColor().rgb(); }},
    };
    for (const IconCase& c : cases) {
        ZVTheme* theme = c.theme();
        ZVThemeProvider::setCurrent(theme);
        // The icon getter is a pointer to member, which std::invoke calls on the provider pointer.
        const ZVDrawnImage icon = std::invoke(c.icon, icons);
        EXPECT_EQ(badgeFill(icon), c.expected(theme)) << c.name;
    }
}

// Running under a light and a dark theme shows that the disabled mark keeps its grey while the
// enabled mark changes with the primary colour.
TEST_F(CommonImageProviderTest, MarksUseThePrimaryColourAndAFixedGrey)
{
    for (ZVTheme* theme : {ZVThemeProvider::blue(), ZVThemeProvider::night()}) {
        ZVThemeProvider::setCurrent(theme);
        const QImage disabled = icons->disabledMarkIcon().representation(1);
        EXPECT_EQ(disabled.pixel(7, 7), qRgb(192, 192, 192)) << theme->id();
        const QImage enabled = icons->enabledMarkIcon().representation(1);
        EXPECT_EQ(enabled.pixel(7, 2), theme->primaryColor().rgb()) << theme->id();
    }
}

// --- the separator line

struct LineCase {
    // Size and padding are in points. The ratio turns them into the device pixels that the checks
    // count.
    QSize size;
    qreal padding;
    qreal ratio;
    bool vertical;
};

class MagicLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(MagicLineTest, DrawsOneDevicePixelOnTheLeftOrBottomEdgeLessThePadding)
{
    const LineCase c = GetParam();
    ZVMagicLineView line;
    EXPECT_EQ(line.color().rgba(), qRgb(66, 66, 66));
    line.resize(c.size);
    line.setPadding(c.padding);
    line.setColor(Qt::red);
    const QImage image = paintedImage(&line, c.ratio);
    // Length of the view along the line, in device pixels. With 200 points, padding 10 and ratio
    // 2.0, along is 400 and first is 20, so pixels 20 to 379 are red while 19 and 380 stay clear.
    const int along = int((c.vertical ? c.size.height() : c.size.width()) * c.ratio);
    const int first = int(c.padding * c.ratio);
    // Reads pixel i along the line, with across counted inwards from the edge the line lies on:
    // the left column when vertical, the bottom row when horizontal.
    auto at = [&](int i, int across) {
        return c.vertical ? image.pixel(across, i) : image.pixel(i, image.height() - 1 - across);
    };
    EXPECT_EQ(at(first, 0), qRgb(255, 0, 0));
    EXPECT_EQ(at(along - first - 1, 0), qRgb(255, 0, 0));
    // Without padding the line fills the whole length, and the pixels before and after it would
    // lie outside the image.
    if (first > 0) {
        EXPECT_EQ(qAlpha(at(first - 1, 0)), 0);
        EXPECT_EQ(qAlpha(at(along - first, 0)), 0);
    }
    const int across = int((c.vertical ? c.size.width() : c.size.height()) * c.ratio);
    // A view one point thick has a second row or column to check only at ratio 2.0; at 1.0 there
    // is nothing beside the line to read.
    if (across > 1) {
        EXPECT_EQ(qAlpha(at(along / 2, 1)), 0) << "one device pixel only";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MagicLineTest,
                         ::testing::Values(LineCase{{200, 1}, 10, 1.0, false}, LineCase{{1, 200}, 10, 1.0, true},
                                           LineCase{{200, 1}, 10, 2.0, false}, LineCase{{1, 200}, 0, 2.0, true},
                                           LineCase{{20, 20}, 0, 1.0, false}, LineCase{{20, 20}, 2, 2.0, false}));

TEST(MagicLine, DashesThreePointsWithGapsOfTwo)
{
    ZVMagicLineView line;
    line.resize(20, 1);
    line.setIsDashed(true);
    const QImage image = paintedImage(&line);
    QString pattern;
    // Twelve pixels cover two full periods of five and the first two pixels of the third dash.
    for (int x = 0; x < 12; ++x)
        pattern += qAlpha(image.pixel(x, 0)) ? '#' : '.';
    EXPECT_EQ(pattern, "###..###..##");
}

// --- the page-number bubble

int greyLevel(QRgb pixel)
{
    // Red, green and blue are equal in a grey, so one channel gives its level.
    return qGreen(pixel);
}

class NumberBubbleTest : public zvcontrols::ThemedTest {};

TEST_F(NumberBubbleTest, StartsAtMinusTwoAndNamesItsNumber)
{
    ZVNumberBubble bubble;
    EXPECT_EQ(bubble.number(), -2);
    EXPECT_EQ(bubble.style(), 0);
    EXPECT_TRUE(bubble.isPrimary());
    bubble.setNumber(12);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bubble);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Page 12");
}

TEST_F(NumberBubbleTest, OvalIsFilledWithThePrimaryOrSecondaryColourAndFollowsTheTheme)
{
    ZVNumberBubble bubble;
    bubble.resize(40, 20);
    bubble.setNumber(7);
    for (ZVTheme* theme : {ZVThemeProvider::blue(), ZVThemeProvider::sunset()}) {
        ZVThemeProvider::setCurrent(theme);
        // Set again in each round because the previous one ended with the secondary colour.
        bubble.setIsPrimary(true);
        QImage image = paintedImage(&bubble);
        // Half way down and near the left end, so the sample lies inside the oval but clear of the
        // number in the middle.
        EXPECT_EQ(image.pixel(6, 10), theme->primaryColor().rgb()) << theme->id();
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "outside the oval stays clear";
        bubble.setIsPrimary(false);
        image = paintedImage(&bubble);
        EXPECT_EQ(image.pixel(6, 10), theme->secondaryColor().rgb()) << theme->id();
    }
}

TEST_F(NumberBubbleTest, PageLabelGreysAndTextColours)
{
    struct Case {
        ZVTheme* theme;
        int whole, left;       // grey levels of the two parts
        int labelText, number; // brightest text pixel in each part
    };
    const Case cases[] = {
        {ZVThemeProvider::sunset(), 153, 178, 255, 255},
        {ZVThemeProvider::night(), 102, 127, 204, 255},
    };
    ZVNumberBubble bubble;
    bubble.setStyle(1);
    bubble.resize(90, 22);
    bubble.setNumber(88);
    for (const Case& c : cases) {
        ZVThemeProvider::setCurrent(c.theme);
        const QImage image = paintedImage(&bubble);
        EXPECT_NEAR(greyLevel(image.pixel(1, 1)), c.left, 1) << c.theme->id();
        EXPECT_NEAR(greyLevel(image.pixel(88, 1)), c.whole, 1) << c.theme->id();
        int brightestLabel = 0;
        int brightestNumber = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Column 46 divides the 90-pixel label into its two parts. The text is lighter
                // than its ground in both themes, so the maximum of each part finds the text and
                // not the ground: for night, 204 against 127 on the left.
                int& brightest = x < 46 ? brightestLabel : brightestNumber;
                brightest = std::max(brightest, greyLevel(image.pixel(x, y)));
            }
        }
        EXPECT_NEAR(brightestLabel, c.labelText, 2) << c.theme->id();
        EXPECT_NEAR(brightestNumber, c.number, 2) << c.theme->id();
    }
}

} // namespace
