/*
 * Checks the rectangle and point functions of ZVGeometry.h purely by their results. Most tests
 * walk a local table of inputs and expected outputs, and a SCOPED_TRACE in the loop names the
 * input of a failing row. The tests share no state, so rows can be added or moved freely. What the
 * tables pin down is mainly the edges: which way halves round, whether a limit is included, and
 * what degenerate rectangles and segments give.
 */
#include "support/ZVGeometry.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestSupport.h"

#include <QtTest/QTest>

#include <memory>
#include <string>

namespace {

// QTest::toString hands over a new[]'d string.
std::string text(char* owned)
{
    // The array form releases the string with delete[] once its characters have been copied; a
    // null pointer must not reach std::string's constructor, so it gives an empty text.
    const std::unique_ptr<char[]> held(owned);
    return held ? std::string(held.get()) : std::string();
}

} // namespace

TEST(Geometry, ClampPointToRect)
{
    const QRectF r(10, 20, 30, 40);
    // Each coordinate is limited on its own, x to 10..40 and y to 20..60 with both ends included:
    // (5, 70) is left of the range and past its end in y, so it becomes (10, 60).
    const struct {
        QPointF p, expected;
    } cases[] = {
        {{0, 0}, {10, 20}}, {{100, 100}, {40, 60}}, {{25, 30}, {25, 30}}, {{40, 60}, {40, 60}}, {{5, 70}, {10, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(QTest::toString(c.p)));
        EXPECT_EQ(ZVClampPointToRect(c.p, r), c.expected);
    }
    // An inverted rectangle gives a defined answer instead of tripping std::clamp's precondition.
    const QPointF p = ZVClampPointToRect({0, 0}, QRectF(10, 10, -5, -5));
    EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(Geometry, ConstrainAndClampRectToRect)
{
    const QRectF page(0, 0, 100, 100);
    // constrained moves the rectangle and shrinks it only when it cannot fit; clamped leaves it in
    // place and cuts off what sticks out. {90, 10, 20, 20} ends at x 110 on a page 100 wide, so
    // the first gives x 80 and the second gives width 10.
    const struct {
        QRectF r, constrained, clamped;
    } cases[] = {
        {{90, 10, 20, 20}, {80, 10, 20, 20}, {90, 10, 10, 20}},
        {{-5, -5, 200, 20}, {0, 0, 100, 20}, {0, 0, 100, 15}},
        {{10, 10, 20, 20}, {10, 10, 20, 20}, {10, 10, 20, 20}},
        {{10, 95, 20, 20}, {10, 80, 20, 20}, {10, 95, 20, 5}},
        // Wholly outside: constrained moves it in; clamped collapses it onto the nearest edge.
        {{150, 150, 10, 10}, {90, 90, 10, 10}, {100, 100, 0, 0}},
        {{-50, 40, 10, 10}, {0, 40, 10, 10}, {0, 40, 0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(QTest::toString(c.r)));
        zvtest::expectRect(ZVConstrainRectToRect(c.r, page), c.constrained);
        zvtest::expectRect(ZVClampRectToRect(c.r, page), c.clamped);
    }
}

TEST(Geometry, CentringRoundsAsDocumented)
{
    // The offset is rounded down, not towards zero: (15 - 10) / 2 = 2.5 becomes 2, and (5 - 10) /
    // 2 = -2.5 becomes -3.
    zvtest::expectRect(ZVCenterRectInRect(QRectF(0, 0, 10, 10), QRectF(0, 0, 15, 15)), QRectF(2, 2, 10, 10));
    zvtest::expectRect(ZVCenterRectInRect(QRectF(0, 0, 10, 10), QRectF(0, 0, 5, 5)), QRectF(-3, -3, 10, 10));
    zvtest::expectRect(ZVCenterRectInRect(QRectF(7, 7, 10, 10), QRectF(100, 50, 20, 30)), QRectF(105, 60, 10, 10));

    // Here x keeps its fraction and only y is rounded, up to 3 with true and down to 2 with false.
    zvtest::expectRect(ZVCenterSizeInRect(QSizeF(10, 10), true, QRectF(0, 0, 15, 15)), QRectF(2.5, 3, 10, 10));
    zvtest::expectRect(ZVCenterSizeInRect(QSizeF(10, 10), false, QRectF(0, 0, 15, 15)), QRectF(2.5, 2, 10, 10));
    zvtest::expectRect(ZVCenterRectVertically(QRectF(5, 0, 40, 15), 10, true), QRectF(5, 3, 40, 10));
    zvtest::expectRect(ZVCenterRectVertically(QRectF(5, 0, 40, 15), 10, false), QRectF(5, 2, 40, 10));
    zvtest::expectRect(ZVCenterRectHorizontally(QRectF(0, 5, 15, 40), 10), QRectF(2, 5, 10, 40));
}

TEST(Geometry, PointNearSegment)
{
    const QPointF a(0, 0), b(100, 0);
    // The strict limit holds across the line, not along it: at tolerance 4, (50, 4) misses, yet
    // (104, 0) is a hit although it is also 4 from the segment.
    const struct {
        QPointF p;
        qreal tolerance;
        bool near;
    } cases[] = {
        {{50, 3.9}, 4, true},  {{50, 4}, 4, false},                         // strictly closer than the tolerance
        {{104, 0}, 4, true},   {{104.1, 0}, 4, false},                      // outside the grown box
        {{50, -3.9}, 4, true}, {{-4, 0}, 4, true},     {{50, 0}, 0, false}, // no tolerance, nothing is near
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(QTest::toString(c.p)));
        EXPECT_EQ(ZVPointNearSegment(c.p, a, b, c.tolerance), c.near);
    }
    // A diagonal and a zero-length segment.
    EXPECT_TRUE(ZVPointNearSegment({50, 52}, {0, 0}, {100, 100}, 2));
    // The distance to the line y = x is |x - y| / sqrt(2): about 1.41 for (50, 52), within the
    // tolerance of 2, but about 2.83 for (50, 54).
    EXPECT_FALSE(ZVPointNearSegment({50, 54}, {0, 0}, {100, 100}, 2));
    EXPECT_FALSE(ZVPointNearSegment({10, 10}, {10, 10}, {10, 10}, 5));
}

TEST(Geometry, ResizeHandleForPoint)
{
    const QRectF r(0, 0, 100, 50);
    const qreal z = 4;
    // A corner is two side flags joined by |. The totals 6, 12, 3 and 9 below follow from MinX 1,
    // MinY 2, MaxX 4 and MaxY 8.
    const struct {
        QPointF p;
        ZVResizeHandle handle;
    } cases[] = {
        {{100, 0}, ZVResizeHandleMaxX | ZVResizeHandleMinY},  // exact bottom-right corner: 6
        {{100, 50}, ZVResizeHandleMaxX | ZVResizeHandleMaxY}, // 12
        {{0, 0}, ZVResizeHandleMinX | ZVResizeHandleMinY},    // 3
        {{0, 50}, ZVResizeHandleMinX | ZVResizeHandleMaxY},   // 9
        {{101, 25}, ZVResizeHandleMaxX},
        {{50, -2}, ZVResizeHandleMinY},
        {{50, 53}, ZVResizeHandleMaxY},
        {{-3, 25}, ZVResizeHandleMinX},
        {{50, 25}, ZVResizeHandleNone}, // the middle
        {{108, 0}, ZVResizeHandleNone}, // 2z outside
        {{104, 0}, ZVResizeHandleNone}, // the grown rectangle's right edge is outside
        {{25, 0}, ZVResizeHandleNone},  // on an edge, away from every handle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(QTest::toString(c.p)));
        EXPECT_EQ(ZVResizeHandleForPoint(c.p, z, r), c.handle);
    }
    // In a rectangle smaller than the zone every square overlaps: the bottom-right corner wins.
    EXPECT_EQ(ZVResizeHandleForPoint({2, 2}, 10, QRectF(0, 0, 4, 4)), ZVResizeHandleMaxX | ZVResizeHandleMinY);
    EXPECT_EQ(ZVResizeHandleForPoint({2, 2}, 0, QRectF(0, 0, 4, 4)), ZVResizeHandleNone);
}

TEST(Geometry, CompareRectsTopDown)
{
    // The higher top edge, y + height, sorts first, so y grows upwards here; equal tops go by the
    // smaller x. In the last row the tops are 40 + 10 and 45 + 5, both 50, so the differing y
    // values do not matter.
    const struct {
        QRectF a, b;
        int order;
    } cases[] = {
        {{0, 50, 10, 10}, {0, 40, 10, 10}, -1},  {{0, 40, 10, 10}, {0, 50, 10, 10}, 1},
        {{5, 40, 10, 10}, {20, 40, 10, 10}, -1}, {{20, 40, 10, 10}, {5, 40, 10, 10}, 1},
        {{5, 40, 10, 10}, {5, 45, 10, 5}, 0}, // same top edge and left edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(QTest::toString(c.a)));
        EXPECT_EQ(ZVCompareRectsTopDown(c.a, c.b), c.order);
    }
}

TEST(Geometry, DescriptionAndSubtraction)
{
    EXPECT_EQ(ZVRectDescription(QRectF(1.4, 2.6, 30, 40)), QStringLiteral("{(1, 3) (30, 40)}"));
    EXPECT_EQ(ZVPointSubtract({5, 7}, {2, 10}), QPointF(3, -3));
}
