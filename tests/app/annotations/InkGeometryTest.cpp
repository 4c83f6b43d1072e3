#include "annotations/ZVInkGeometry.h"
#include "annotations/ZVInkSmoothing.h"

#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <cmath>
#include <limits>

namespace {

QPainterPath polyline(const QList<QPointF>& points)
{
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    return path;
}

} // namespace

TEST(InkGeometry, BoundsForPagePaths)
{
    const struct {
        const char* name;
        QList<QPainterPath> paths;
        QRectF expected;
    } cases[] = {
        // Union (10.2, 10.7, 40.3, 19.4), whole points (10, 10, 41, 21), grown by 8.
        {"one diagonal stroke", {polyline({{10.2, 10.7}, {50.5, 30.1}})}, {2, 2, 57, 37}},
        {"no strokes", {}, {-8, -8, 16, 16}},
        // A flat stroke has a box 0.2 high around it: (9.9, 9.9, 40.2, 0.2) -> (9, 9, 42, 2).
        {"horizontal stroke", {polyline({{10, 10}, {50, 10}})}, {1, 1, 58, 18}},
        {"two strokes", {polyline({{0, 0}, {10, 10}}), polyline({{100, 50}, {120, 70}})}, {-8, -8, 136, 86}},
        // An empty path adds nothing to the union instead of stretching it to the origin.
        {"empty path among strokes", {QPainterPath(), polyline({{100, 100}, {110, 120}})}, {92, 92, 26, 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::expectRect(ZVInkBoundsForPaths(c.paths), c.expected);
    }
}

TEST(InkGeometry, EnclosedBoundsFallBackToTheStrokes)
{
    const QList<QPainterPath> paths = {polyline({{3.5, 4.5}, {20, 9}})};
    zvtest::expectRect(ZVInkEnclosedBounds(QRectF(100, 100, 40, 30), paths), QRectF(100, 100, 40, 30));
    // (3.5, 4.5, 16.5, 4.5) -> (3, 4, 17, 5) -> grown by 8.
    zvtest::expectRect(ZVInkEnclosedBounds(QRectF(100, 100, 0, 30), paths), QRectF(-5, -4, 33, 21));
    zvtest::expectRect(ZVInkEnclosedBounds(QRectF(100, 100, 40, 0), {}), QRectF(-8, -8, 16, 16));
}

TEST(InkGeometry, HitTestTolerance)
{
    // A horizontal page-space stroke from (110, 120) to (210, 120), kept as the annotation keeps it.
    const QList<QPainterPath> page = {polyline({{110, 120}, {210, 120}})};
    const QRectF bounds = ZVInkBoundsForPaths(page);
    const QList<QPainterPath> paths = ZVTranslatedPaths(page, -bounds.topLeft());
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();

    const struct {
        qreal lineWidth;
        QPointF p;
        bool hit;
    } cases
        [] =
            {
                {2, {150, 123.9}, true},   {2, {150, 124.0}, false},
                {2, {150, 116.1}, true},   {2, {150, 116.0}, false},
                {12, {150, 125.9}, true},  {12, {150, 126.0}, false},
                {nan, {150, 123.9}, true}, {nan, {150, 124}, false},
                {2, {213.9, 120}, true},   {2, {214.1, 120}, false}, // beyond the end, within the segment's box
                {2, {106.1, 120}, true},   {2, {105.9, 120}, false},
                {40, {150, 129.5}, false}, // within the tolerance, but outside the bounds
            };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.lineWidth << " at " << ::testing::PrintToString(c.p));
        EXPECT_EQ(ZVInkHitTest(c.p, bounds, paths, c.lineWidth), c.hit);
    }
}

TEST(InkGeometry, HitTestFollowsCurvesBetweenSamples)
{
    // A smoothed quarter circle of radius 100 around (300, 300), sampled every 15 degrees.
    QPainterPath page;
    for (int degrees = 0; degrees <= 90; degrees += 15) {
        const qreal a = qDegreesToRadians(qreal(degrees));
        YExtensions::addPoint({300 + 100 * std::cos(a), 300 + 100 * std::sin(a)}, page);
    }
    const QRectF bounds = ZVInkBoundsForPaths({page});
    const QList<QPainterPath> paths = ZVTranslatedPaths({page}, -bounds.topLeft());

    // Points on the drawn curve a quarter and three quarters of the way between samples (where a
    // coarse flattening strays furthest from it), and beside it along its normal.
    for (int segment = 0; segment < 6; ++segment) {
        for (const qreal part : {0.25, 0.75}) {
            const qreal percent = (segment + part) / 6;
            SCOPED_TRACE(percent);
            const QPointF on = page.pointAtPercent(percent);
            const qreal angle = qDegreesToRadians(page.angleAtPercent(percent));
            const QPointF normal(std::sin(angle), std::cos(angle)); // angleAtPercent turns clockwise
            EXPECT_TRUE(ZVInkHitTest(on, bounds, paths, 1));
            EXPECT_TRUE(ZVInkHitTest(on + 3.9 * normal, bounds, paths, 1));
            EXPECT_TRUE(ZVInkHitTest(on - 3.9 * normal, bounds, paths, 1));
            EXPECT_FALSE(ZVInkHitTest(on + 4.1 * normal, bounds, paths, 1));
            EXPECT_FALSE(ZVInkHitTest(on - 4.1 * normal, bounds, paths, 1));
        }
    }
    // Inside the bounds but far from the stroke.
    EXPECT_FALSE(ZVInkHitTest({320, 320}, bounds, paths, 1));
    EXPECT_FALSE(ZVInkHitTest({360, 360}, bounds, paths, 1));
}

TEST(InkGeometry, HitTestWithEmptyBoundsUsesTheStrokes)
{
    // Bounds without area (as while an annotation is being built): the strokes' own extent decides.
    const QList<QPainterPath> paths = {polyline({{10, 10}, {60, 10}})};
    EXPECT_TRUE(ZVInkHitTest({30, 12}, QRectF(0, 0, 0, 0), paths, 1));
    EXPECT_FALSE(ZVInkHitTest({30, 20}, QRectF(0, 0, 0, 0), paths, 1));
    EXPECT_FALSE(ZVInkHitTest({30, 12}, QRectF(0, 0, 100, 100), {}, 1));
}

TEST(InkGeometry, DisplayRectCoversStrokesBeyondTheBounds)
{
    const QList<QPainterPath> paths = {polyline({{-5, 5}, {20, 5}})};
    // Strokes (-5.1, 4.9, 25.2, 0.2) grown by 2 -> (-7.1, 2.9, 29.2, 4.2); moved by (100, 200);
    // whole points (92, 202, 31, 6); with the bounds (100, 200, 10, 10).
    zvtest::expectRect(ZVInkDisplayRect(QRectF(100, 200, 10, 10), 2, paths), QRectF(92, 200, 31, 10));
    // Thin lines count as 1 wide: (-6.1, 3.9, 27.2, 2.2) -> (93, 203, 29, 4).
    zvtest::expectRect(ZVInkDisplayRect(QRectF(100, 200, 10, 10), 0.25, paths), QRectF(93, 200, 29, 10));
    // Strokes reaching below and above the bounds.
    zvtest::expectRect(ZVInkDisplayRect(QRectF(100, 200, 10, 10), 2, {polyline({{2, -6}, {8, 14}})}),
                       QRectF(100, 192, 10, 24));
    zvtest::expectRect(ZVInkDisplayRect(QRectF(100, 200, 10, 10), 2, {}), QRectF(100, 200, 10, 10));
}

TEST(InkGeometry, PointListsAndTranslation)
{
    QPainterPath curved;
    for (const QPointF p : {QPointF(0, 0), QPointF(10, 0), QPointF(20, 5), QPointF(30, 0)})
        YExtensions::addPoint(p, curved);
    const QPainterPath straight = polyline({{1, 1}, {2, 3}});

    const QList<QList<QPointF>> lists = ZVInkPointLists({curved, straight});
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists.at(0), (QList<QPointF>{{0, 0}, {10, 0}, {20, 5}, {30, 0}}));
    EXPECT_EQ(lists.at(1), (QList<QPointF>{{1, 1}, {2, 3}}));

    const QList<QPainterPath> moved = ZVTranslatedPaths({curved, straight}, {5, -2});
    EXPECT_EQ(ZVInkPointLists(moved).at(1), (QList<QPointF>{{6, -1}, {7, 1}}));
    EXPECT_EQ(ZVInkPointLists(moved).at(0).last(), QPointF(35, -2));
}

TEST(InkGeometry, IntegralAndUnionRects)
{
    zvtest::expectRect(ZVIntegralRect(QRectF(0.5, -0.5, 1, 1)), QRectF(0, -1, 2, 2));
    zvtest::expectRect(ZVIntegralRect(QRectF(3, 4, 5, 6)), QRectF(3, 4, 5, 6));
    zvtest::expectRect(ZVIntegralRect(QRectF(3.5, 4, 0, 6)), QRectF(0, 0, 0, 0));
    zvtest::expectRect(ZVUnionRect(QRectF(0, 0, 0, 10), QRectF(5, 5, 1, 1)), QRectF(5, 5, 1, 1));
    zvtest::expectRect(ZVUnionRect(QRectF(0, 0, 2, 2), QRectF(5, 5, 1, 1)), QRectF(0, 0, 6, 6));
}
