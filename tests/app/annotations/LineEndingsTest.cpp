#include "annotations/ZVLineEndings.h"

#include "PageCanvas.h"
#include "PathElements.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr PathSegment::Kind Move = PathSegment::Move, Line = PathSegment::Line;

} // namespace

TEST(LineEndings, ShapesInTheEndFrame)
{
    const qreal w = 2;
    // Square and circle: the box (-1.5w, -1.5w, 3w, 3w).
    EXPECT_EQ(ZVLineEndPath(1, w).boundingRect(), QRectF(-3, -3, 6, 6));
    EXPECT_EQ(ZVLineEndPath(2, w).boundingRect(), QRectF(-3, -3, 6, 6));
    EXPECT_TRUE(ZVLineEndPath(1, w).contains(QPointF(2.9, 2.9)));
    EXPECT_FALSE(ZVLineEndPath(2, w).contains(QPointF(2.9, 2.9))); // a circle leaves the corners out
    EXPECT_TRUE(ZVLineEndPath(2, w).contains(QPointF(0, 2.9)));

    expectSegments(ZVLineEndPath(3, w),
                   {{Move, {{3, 0}}}, {Line, {{0, 3}}}, {Line, {{-3, 0}}}, {Line, {{0, -3}}}, {Line, {{3, 0}}}});
    // The open arrow is two strokes meeting at the end point; the closed one adds the base.
    expectSegments(ZVLineEndPath(4, w), {{Move, {{-6, 3}}}, {Line, {{0, 0}}}, {Line, {{-6, -3}}}});
    expectSegments(ZVLineEndPath(5, w), {{Move, {{-6, 3}}}, {Line, {{0, 0}}}, {Line, {{-6, -3}}}, {Line, {{-6, 3}}}});

    for (const int style : {0, 6, 7, -1, 1000}) {
        SCOPED_TRACE(style);
        EXPECT_TRUE(ZVLineEndPath(style, w).isEmpty());
    }
    // Sizes scale with the width.
    EXPECT_EQ(ZVLineEndPath(1, 5).boundingRect(), QRectF(-7.5, -7.5, 15, 15));
    EXPECT_EQ(ZVLineEndPath(4, 5).boundingRect(), QRectF(-15, -7.5, 15, 15));
}

TEST(LineEndings, PlacedAlongTheLine)
{
    // A line of width 2 from (0, 0) to (100, 0): the end arrow points along +x, the start arrow
    // back along -x (angle + pi).
    const struct {
        const char* name;
        QPointF point;
        qreal angle;
        QList<QPointF> arrow;
    } cases[] = {
        {"end of a rightward line", {100, 0}, 0, {{94, 3}, {100, 0}, {94, -3}}},
        {"start of a rightward line", {0, 0}, M_PI, {{6, -3}, {0, 0}, {6, 3}}},
        {"end of an upward line", {0, 100}, M_PI / 2, {{-3, 94}, {0, 100}, {3, 94}}},
        {"end of a diagonal line",
         {10, 10},
         M_PI / 4,
         {{10 - 4.5 * M_SQRT2, 10 - 1.5 * M_SQRT2}, {10, 10}, {10 - 1.5 * M_SQRT2, 10 - 4.5 * M_SQRT2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSegments(ZVLineEndPathAt(4, c.point, c.angle, 2),
                       {{Move, {c.arrow.at(0)}}, {Line, {c.arrow.at(1)}}, {Line, {c.arrow.at(2)}}}, 1e-9);
    }
}

TEST(LineEndings, DrawnWithThePaintersColourAndLeftAsFound)
{
    PageCanvas canvas(40, 40, 4);
    auto painter = canvas.painter();
    painter->setPen(QPen(Qt::red, 0.5));
    const QTransform before = painter->worldTransform();
    // A square end of width 2 on (20, 20): its outline runs along x = 17 and x = 23.
    ZVDrawLineEnd(*painter, 1, {}, {20, 20}, 0, 2);
    EXPECT_EQ(painter->worldTransform(), before);
    EXPECT_EQ(painter->pen().widthF(), 0.5);
    painter.reset();

    EXPECT_EQ(canvas.at({17, 20}), QColor(Qt::red));
    EXPECT_EQ(canvas.at({20, 22.9}), QColor(Qt::red));
    EXPECT_EQ(canvas.at({20, 20}), QColor(Qt::white)); // stroked only
    EXPECT_EQ(canvas.at({25, 20}), QColor(Qt::white));
}

TEST(LineEndings, DashedEndsHaveGaps)
{
    // A circle end of width 4 (radius 6) dashed 1 on, 1 off: walking round it meets both.
    PageCanvas solidCanvas(40, 40, 4), dashedCanvas(40, 40, 4);
    for (auto* canvas : {&solidCanvas, &dashedCanvas}) {
        auto painter = canvas->painter();
        painter->setPen(QPen(Qt::black));
        ZVDrawLineEnd(*painter, 2, canvas == &dashedCanvas ? QList<qreal>{1, 1} : QList<qreal>{}, {20, 20}, 0, 4);
    }
    int solidInked = 0, dashedInked = 0, samples = 0;
    for (qreal a = 0; a < 2 * M_PI; a += 0.05, ++samples) {
        const QPointF p(20 + 6 * std::cos(a), 20 + 6 * std::sin(a));
        solidInked += solidCanvas.inked(p);
        dashedInked += dashedCanvas.inked(p);
    }
    EXPECT_EQ(solidInked, samples);
    EXPECT_GT(dashedInked, samples / 4);
    EXPECT_LT(dashedInked, samples * 3 / 4);
}
