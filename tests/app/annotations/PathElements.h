/*
 * Flattens a QPainterPath into moves, lines and curves and checks the result against a list
 * written out in a test. expectSegments gets the actual list from segmentsOf, and PrintTo supplies
 * the text that googletest shows for a segment when a check fails.
 */
#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// A path's segments in a form tests can write down: a move or line has one point, a curve its
// two control points and end point.
struct PathSegment {
    enum Kind { Move, Line, Curve } kind;
    QList<QPointF> points;
};

inline QList<PathSegment> segmentsOf(const QPainterPath& path)
{
    QList<PathSegment> segments;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement)
            segments.append({PathSegment::Move, {e}});
        else if (e.type == QPainterPath::LineToElement)
            segments.append({PathSegment::Line, {e}});
        else if (e.type == QPainterPath::CurveToElement) {
            // Qt stores a cubic as one CurveToElement followed by two data elements, so all three
            // are read here and the index skips the last two. A move, a curve and a line are five
            // elements but give three segments.
            segments.append({PathSegment::Curve, {e, path.elementAt(i + 1), path.elementAt(i + 2)}});
            i += 2;
        }
    }
    return segments;
}

inline void PrintTo(const PathSegment& s, std::ostream* os)
{
    *os << (s.kind == PathSegment::Move ? "move" : s.kind == PathSegment::Line ? "line" : "curve");
    for (const QPointF& p : s.points)
        *os << " (" << p.x() << ", " << p.y() << ')';
}

// Same kinds, and every point within `tolerance`.
inline void expectSegments(const QPainterPath& path, const QList<PathSegment>& expected, qreal tolerance = 1e-4)
{
    const QList<PathSegment> actual = segmentsOf(path);
    // A different size leaves this helper at once, which keeps at(i) in range for both lists
    // below. The calling test itself carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "segment " << i << ": " << ::testing::PrintToString(actual.at(i)));
        EXPECT_EQ(actual.at(i).kind, expected.at(i).kind);
        ASSERT_EQ(actual.at(i).points.size(), expected.at(i).points.size());
        for (qsizetype k = 0; k < actual.at(i).points.size(); ++k) {
            EXPECT_NEAR(actual.at(i).points.at(k).x(), expected.at(i).points.at(k).x(), tolerance);
            EXPECT_NEAR(actual.at(i).points.at(k).y(), expected.at(i).points.at(k).y(), tolerance);
        }
    }
}
