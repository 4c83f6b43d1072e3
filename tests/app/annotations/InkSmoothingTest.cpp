#include "annotations/ZVInkSmoothing.h"
#include "support/ZVPathHelpers.h"

#include "PathElements.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using YExtensions::addPoint;

namespace {

QPainterPath strokeThrough(const QList<QPointF>& samples)
{
    QPainterPath path;
    for (const QPointF& p : samples)
        addPoint(p, path);
    return path;
}

constexpr PathSegment::Kind Move = PathSegment::Move, Line = PathSegment::Line, Curve = PathSegment::Curve;

} // namespace

TEST(InkSmoothing, FirstSamplesMoveThenLineThenBendIntoCurves)
{
    QPainterPath path;
    addPoint({0, 0}, path);
    expectSegments(path, {{Move, {{0, 0}}}});
    addPoint({10, 0}, path);
    expectSegments(path, {{Move, {{0, 0}}}, {Line, {{10, 0}}}});

    // u = v = 200, f = 1/1200: the straight start is rebuilt as a curve arriving at (10, 0) along
    // the chord, and the new curve leaves along it.
    addPoint({20, 0}, path);
    expectSegments(path, {{Move, {{0, 0}}},
                          {Curve, {{0, 0}, {10 - 20.0 / 6, 0}, {10, 0}}},
                          {Curve, {{10 + 20.0 / 6, 0}, {20, 0}, {20, 0}}}});

    // Chord (10, 10) from (10, 0): u = v = 100, f = 1/600. Only the last curve's second control
    // point moves; the first curve stays as it was.
    addPoint({20, 10}, path);
    expectSegments(path, {{Move, {{0, 0}}},
                          {Curve, {{0, 0}, {10 - 20.0 / 6, 0}, {10, 0}}},
                          {Curve, {{10 + 20.0 / 6, 0}, {20 - 10.0 / 6, -10.0 / 6}, {20, 0}}},
                          {Curve, {{20 + 10.0 / 6, 10.0 / 6}, {20, 10}, {20, 10}}}});
}

TEST(InkSmoothing, ControlDistancesFollowTheProjectionsOnTheChord)
{
    // A = (0, 0), B = (10, 0), p = (10, 30): D = (10, 30), u = 100, v = 900, f = 1/3000.
    // Incoming control at B: B - (100/3000) D; outgoing: B + (900/3000) D.
    const QPainterPath path = strokeThrough({{0, 0}, {10, 0}, {10, 30}});
    expectSegments(path, {{Move, {{0, 0}}},
                          {Curve, {{0, 0}, {10 - 1.0 / 3, -1.0}, {10, 0}}},
                          {Curve, {{10 + 3.0, 9.0}, {10, 30}, {10, 30}}}});

    // A turn back (p behind B along the chord) counts the projections' sizes: A = (0, 0),
    // B = (10, 0), p = (4, 3): D = (4, 3), u = |40| = 40, v = |-24 + 9| = 15, f = 1/165.
    const QPainterPath back = strokeThrough({{0, 0}, {10, 0}, {4, 3}});
    expectSegments(back, {{Move, {{0, 0}}},
                          {Curve, {{0, 0}, {10 - 40.0 / 165 * 4, -40.0 / 165 * 3}, {10, 0}}},
                          {Curve, {{10 + 15.0 / 165 * 4, 15.0 / 165 * 3}, {4, 3}, {4, 3}}}});
}

TEST(InkSmoothing, ZeroChordPutsControlPointsOnTheLastPoint)
{
    // The new point equals the point before last: D = 0, so s = 0 and f = 0.
    const QPainterPath path = strokeThrough({{0, 0}, {10, 0}, {0, 0}});
    expectSegments(path, {{Move, {{0, 0}}}, {Curve, {{0, 0}, {10, 0}, {10, 0}}}, {Curve, {{10, 0}, {0, 0}, {0, 0}}}});
}

TEST(InkSmoothing, RepeatedAndNonFiniteSamplesAddNothing)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const QPainterPath reference = strokeThrough({{0, 0}, {10, 0}, {20, 5}, {30, 0}});
    const QPainterPath noisy = strokeThrough(
        {{nan, 0}, {0, 0}, {0, 0}, {10, 0}, {10, 0}, {inf, 3}, {20, 5}, {20, 5}, {20, nan}, {30, 0}, {30, 0}});
    expectSegments(noisy, segmentsOf(reference), 0);
    EXPECT_EQ(YExtensions::elementCount(noisy), 4);
}

TEST(InkSmoothing, StrokesPassThroughEverySampleWithoutCorners)
{
    const QList<QList<QPointF>> strokes = {
        {{0, 0}, {5, 1}, {9, 4}, {12, 9}, {13, 15}, {12, 21}},                    // a gentle arc
        {{100, 100}, {110, 100}, {110, 110}, {100, 110}, {100, 100}, {110, 100}}, // a square loop
        {{0, 0}, {50, 0}, {51, 40}, {0, 41}, {-3, -20}, {80, -21}, {80, 60}},     // wide swings
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}},                                         // straight
    };
    for (const QList<QPointF>& samples : strokes) {
        SCOPED_TRACE(::testing::PrintToString(samples.first()));
        const QPainterPath path = strokeThrough(samples);
        const QList<PathSegment> segments = segmentsOf(path);
        ASSERT_EQ(segments.size(), samples.size());
        for (qsizetype i = 0; i < samples.size(); ++i)
            EXPECT_EQ(segments.at(i).points.last(), samples.at(i)) << "sample " << i;

        // At each inner sample B the arriving and leaving tangents are opposite and both lie on
        // the chord from the sample before to the sample after.
        for (qsizetype i = 1; i + 1 < samples.size(); ++i) {
            const QPointF b = samples.at(i);
            const QPointF chord = samples.at(i + 1) - samples.at(i - 1);
            const QPointF in = segments.at(i).points.at(1) - b;
            const QPointF out = segments.at(i + 1).points.at(0) - b;
            const qreal scale = std::hypot(chord.x(), chord.y()) + 1;
            EXPECT_NEAR(in.x() * chord.y() - in.y() * chord.x(), 0, 1e-9 * scale * scale) << "sample " << i;
            EXPECT_NEAR(out.x() * chord.y() - out.y() * chord.x(), 0, 1e-9 * scale * scale) << "sample " << i;
            EXPECT_LE(in.x() * chord.x() + in.y() * chord.y(), 0) << "sample " << i;
            EXPECT_GE(out.x() * chord.x() + out.y() * chord.y(), 0) << "sample " << i;
        }
        // The last curve ends with its second control point on its end.
        EXPECT_EQ(segments.last().points.at(1), samples.last());
    }
}
