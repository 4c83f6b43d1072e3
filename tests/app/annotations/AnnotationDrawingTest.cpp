#include "annotations/ZVAnnotationDrawing.h"

#include "PageCanvas.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>

namespace {

// Distance in RGB from the colour, so antialiased edges can be told from the paint inside.
int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

::testing::AssertionResult isColour(const PageCanvas& canvas, QPointF p, const QColor& expected)
{
    const QColor actual = canvas.at(p);
    if (colourDistance(actual, expected) <= 12)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << ::testing::PrintToString(p) << " found "
                                         << actual.name().toStdString() << ", wanted " << expected.name().toStdString();
}

// How many of the samples along y = const from x0 to x1 are inked.
int inkedAlong(const PageCanvas& canvas, qreal y, qreal x0, qreal x1, qreal step, int* samples = nullptr)
{
    int inked = 0, count = 0;
    for (qreal x = x0; x < x1; x += step, ++count)
        inked += canvas.inked({x, y});
    if (samples)
        *samples = count;
    return inked;
}

} // namespace

TEST(AnnotationDrawing, LineWithArrowHeads)
{
    // A line of width 4 from (10, 50) to (110, 50): the end arrow's barbs run back to
    // (98, 56) and (98, 44); the start arrow's to (22, 56) and (22, 44).
    PageCanvas canvas(120, 100, 4);
    ZVDrawLine(*canvas.painter(), {10, 50}, {110, 50}, 4, 4, {Qt::blue, 4, {}});

    for (const QPointF p : {QPointF(60, 50), QPointF(104, 53), QPointF(104, 47), QPointF(16, 53), QPointF(16, 47),
                            QPointF(99, 55.4), QPointF(21, 44.6)})
        EXPECT_TRUE(isColour(canvas, p, Qt::blue)) << ::testing::PrintToString(p);
    // Open arrows have no base, and nothing spills beyond the tips sideways.
    EXPECT_TRUE(isColour(canvas, {98, 53}, Qt::white));
    EXPECT_TRUE(isColour(canvas, {22, 47}, Qt::white));
    EXPECT_TRUE(isColour(canvas, {60, 53}, Qt::white));
}

TEST(AnnotationDrawing, LineEndShapesDifferWhereTheyShould)
{
    // Width 4 at (110, 50): square box (104..116, 44..56), arrow base at x = 98.
    const struct {
        int endStyle;
        QPointF probe;
        bool inked;
    } cases[] = {
        {5, {98, 53}, true},                              // the closed arrow's base
        {4, {98, 53}, false},                             // the open arrow has none
        {1, {104, 53}, true},                             // the square's back edge
        {1, {117, 57}, true},                             // and its corner
        {2, {117, 57}, false},                            // which the circle cuts off
        {2, {116, 50}, true},      {3, {110, 56}, true},  // the diamond's upper corner
        {3, {104.5, 55.5}, false}, {0, {112, 50}, false}, // no end shape: the butt-capped line stops at its end point
        {6, {112, 50}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.endStyle << " at " << ::testing::PrintToString(c.probe));
        PageCanvas canvas(130, 100, 4);
        ZVDrawLine(*canvas.painter(), {10, 50}, {110, 50}, 0, c.endStyle, {Qt::black, 4, {}});
        EXPECT_EQ(canvas.inked(c.probe), c.inked);
    }
}

TEST(AnnotationDrawing, DashedLineHasGapsAndEmptyLineDrawsNothing)
{
    PageCanvas canvas(220, 100, 2);
    ZVDrawLine(*canvas.painter(), {0, 50}, {200, 50}, 0, 0, {Qt::black, 2, {6, 4}});
    // Dashes of 6 and gaps of 4: the middle of each dash is inked, the middle of each gap is not.
    for (qreal x = 3; x < 195; x += 10) {
        EXPECT_TRUE(canvas.inked({x, 50})) << x;
        EXPECT_FALSE(canvas.inked({x + 5, 50})) << x;
    }

    PageCanvas empty(50, 50, 2);
    ZVDrawLine(*empty.painter(), {20, 20}, {20, 20}, 5, 5, {Qt::black, 4, {}});
    ZVDrawLine(*empty.painter(), {10, 10}, {40, 40}, 5, 5, {QColor(0, 0, 0, 0), 4, {}});
    ZVDrawLine(*empty.painter(), {10, 10}, {std::nan(""), 40}, 5, 5, {Qt::black, 4, {}});
    EXPECT_TRUE(empty.inkedPixels().isEmpty());
}

TEST(AnnotationDrawing, ThinnestLineWithoutWidth)
{
    PageCanvas canvas(100, 100, 3);
    ZVDrawLine(*canvas.painter(), {10, 50}, {90, 50}, 0, 0, {Qt::black, 0, {}});
    const QRect inked = canvas.inkedPixels();
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_LE(inked.height(), 2); // one device pixel, perhaps shared by two rows
    EXPECT_GE(inked.width(), 80 * 3 - 2);
}

TEST(AnnotationDrawing, ShapesFillInsideAndOutlineWithinTheBounds)
{
    const QRectF bounds(20, 20, 100, 60);
    for (const ZVShapeKind kind : {ZVShapeKind::Square, ZVShapeKind::Circle}) {
        SCOPED_TRACE(kind == ZVShapeKind::Square ? "square" : "circle");
        PageCanvas canvas(140, 100, 2);
        ZVDrawShape(*canvas.painter(), kind, bounds, Qt::yellow, {Qt::red, 6, {}});
        EXPECT_TRUE(isColour(canvas, {70, 50}, Qt::yellow));
        // The outline lies inside the bounds: the 6-point border covers 20..26 at the left.
        EXPECT_TRUE(isColour(canvas, {21, 50}, Qt::red));
        EXPECT_TRUE(isColour(canvas, {25, 50}, Qt::red));
        EXPECT_TRUE(isColour(canvas, {27, 50}, Qt::yellow));
        EXPECT_TRUE(isColour(canvas, {19, 50}, Qt::white));
        EXPECT_TRUE(isColour(canvas, {70, 79}, Qt::red));
        EXPECT_TRUE(isColour(canvas, {70, 81}, Qt::white));
        // The bounds' corner belongs to the square only.
        EXPECT_TRUE(isColour(canvas, {21, 79}, kind == ZVShapeKind::Square ? QColor(Qt::red) : QColor(Qt::white)));
    }
}

TEST(AnnotationDrawing, ShapesWithoutFillOrOutline)
{
    const QRectF bounds(10, 10, 60, 40);
    {
        PageCanvas canvas(80, 60, 2);
        ZVDrawShape(*canvas.painter(), ZVShapeKind::Square, bounds, QColor(), {Qt::black, 2, {}});
        EXPECT_TRUE(isColour(canvas, {40, 30}, Qt::white)); // unfilled
        EXPECT_TRUE(isColour(canvas, {11, 30}, Qt::black));
    }
    {
        // Width 0: no outline, just the fill up to the bounds.
        PageCanvas canvas(80, 60, 2);
        ZVDrawShape(*canvas.painter(), ZVShapeKind::Square, bounds, Qt::green, {Qt::black, 0, {}});
        EXPECT_TRUE(isColour(canvas, {10.5, 30}, Qt::green));
        EXPECT_TRUE(isColour(canvas, {40, 30}, Qt::green));
    }
    // Zero width or height: nothing, whatever the style.
    for (const QRectF flat : {QRectF(10, 10, 0, 40), QRectF(10, 10, 60, 0), QRectF(10, 10, -5, 40)}) {
        PageCanvas canvas(80, 60, 2);
        ZVDrawShape(*canvas.painter(), ZVShapeKind::Circle, flat, Qt::green, {Qt::black, 3, {}});
        EXPECT_TRUE(canvas.inkedPixels().isEmpty()) << ::testing::PrintToString(flat);
    }
}

TEST(AnnotationDrawing, DashedBorderHasGaps)
{
    PageCanvas solid(140, 100, 2), dashed(140, 100, 2);
    ZVDrawShape(*solid.painter(), ZVShapeKind::Square, {20, 20, 100, 60}, QColor(), {Qt::black, 2, {}});
    ZVDrawShape(*dashed.painter(), ZVShapeKind::Square, {20, 20, 100, 60}, QColor(), {Qt::black, 2, {3, 3}});
    int samples = 0;
    // Along the bottom edge's middle line (y = 21).
    EXPECT_EQ(inkedAlong(solid, 21, 22, 118, 0.5, &samples), samples);
    const int dashedInk = inkedAlong(dashed, 21, 22, 118, 0.5, &samples);
    EXPECT_GT(dashedInk, samples / 3);
    EXPECT_LT(dashedInk, samples * 2 / 3);
}

TEST(AnnotationDrawing, InkStrokesAtTheirOrigin)
{
    QPainterPath stroke(QPointF(0, 0));
    stroke.lineTo(50, 0);
    stroke.lineTo(50, 30);

    PageCanvas canvas(120, 100, 2);
    ZVDrawInkPaths(*canvas.painter(), {stroke}, {20, 30}, {Qt::darkGreen, 4, {}});
    EXPECT_TRUE(isColour(canvas, {45, 30}, Qt::darkGreen));
    EXPECT_TRUE(isColour(canvas, {70, 45}, Qt::darkGreen));
    // Round caps reach half the width beyond the stroke's ends.
    EXPECT_TRUE(isColour(canvas, {18.5, 30}, Qt::darkGreen));
    EXPECT_TRUE(isColour(canvas, {45, 33}, Qt::white));

    // Dashed strokes have butt caps and gaps.
    PageCanvas dashed(120, 100, 2);
    ZVDrawInkPaths(*dashed.painter(), {stroke}, {20, 30}, {Qt::black, 2, {4, 4}});
    EXPECT_FALSE(dashed.inked({19.5, 30}));
    EXPECT_TRUE(dashed.inked({22, 30}));
    EXPECT_FALSE(dashed.inked({26, 30}));
}

TEST(AnnotationDrawing, NoteBoxWithUprightTintedIcon)
{
    // An icon whose upper half is opaque and lower half transparent shows which way up it lands.
    QImage icon(36, 36, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 36; ++x)
            icon.setPixelColor(x, y, Qt::black);

    const QRectF bounds(100, 200, 10, 10); // smaller than the icon: it overflows, centred
    const QRectF enclosed = bounds.adjusted(-2, -2, 2, 2);
    PageCanvas canvas(60, 60, 2, {75, 175});
    ZVDrawNoteBox(*canvas.painter(), bounds, enclosed, Qt::red, icon);

    // Icon square (96, 196, 18, 18): upper half red, lower half transparent over the box.
    EXPECT_TRUE(isColour(canvas, {105, 210}, Qt::red));
    EXPECT_TRUE(isColour(canvas, {97, 213}, Qt::red));
    EXPECT_TRUE(isColour(canvas, {105, 203}, Qt::white));
    EXPECT_TRUE(isColour(canvas, {97, 197}, Qt::white)); // outside the box, below the icon's top half
    EXPECT_TRUE(isColour(canvas, {99, 200}, Qt::white)); // inside the box, lower half: the white fill
    // The frame: grey, one device pixel (half a point at scale 2) inside the box's edge.
    EXPECT_TRUE(isColour(canvas, {98.2, 203}, QColor(128, 128, 128)));
    EXPECT_TRUE(isColour(canvas, {98.7, 203}, Qt::white));
}

TEST(AnnotationDrawing, NoteBoxWithoutIcon)
{
    PageCanvas canvas(60, 60, 1, {75, 175});
    canvas.image().fill(Qt::blue);
    ZVDrawNoteBox(*canvas.painter(), {100, 200, 24, 24}, {98, 198, 28, 28}, Qt::red, QImage());
    EXPECT_TRUE(isColour(canvas, {112, 212}, Qt::white));
    EXPECT_TRUE(isColour(canvas, {98.5, 212}, QColor(128, 128, 128)));
    EXPECT_TRUE(isColour(canvas, {97.5, 212}, Qt::blue));
    EXPECT_TRUE(isColour(canvas, {126.5, 212}, Qt::blue));
}
