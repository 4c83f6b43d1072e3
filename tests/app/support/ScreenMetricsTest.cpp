/*
 * Checks how pixels per inch follow from a screen's width in pixels and millimetres, with logical
 * DPI and then 72 as fallbacks, and that the point and pixel conversions undo each other.
 */
#include "support/ZVScreenMetrics.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <cmath>
#include <limits>

TEST(ScreenMetrics, PixelsPerInchFallsBackWhenTheScreenHasNoSize)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const struct {
        qreal width, millimetres, logicalDpi, expected;
    } cases[] = {
        {1440, 286, 96, 1440 / 286.0 * qreal(25.4f)},
        {1920, 0, 96, 96}, // no physical size: logical DPI, not a division by zero
        {1920, -10, 110, 110},
        {1920, nan, 96, 96},
        {0, 300, 96, 96},
        {1920, 1e-307, 96, 96}, // a size so small the quotient overflows
        {1920, 0, 0, 72},       // nothing usable at all
        {1920, 0, inf, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px over " << c.millimetres << " mm");
        const qreal ppi = ZVPixelsPerInchForScreen(c.width, c.millimetres, c.logicalDpi);
        // This allows a difference of only 4 ULPs, so the first row must use 25.4f widened to
        // qreal; the double 25.4 would be too far off.
        EXPECT_DOUBLE_EQ(ppi, c.expected);
    }
}

TEST(ScreenMetrics, ConversionsAreFiniteAndInverse)
{
    const qreal ppi = ZVScreenPixelsPerInch();
    ASSERT_TRUE(std::isfinite(ppi));
    ASSERT_GT(ppi, 0);
    EXPECT_NEAR(ZVScreenPixelsToPoints(ZVPointsToScreenPixels(12)), 12, 1e-9);
    // An inch is 72 points, so converting 72 must give the pixels per inch themselves.
    EXPECT_NEAR(ZVPointsToScreenPixels(72), ppi, 1e-9);
}
