#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVLineAnnotation.h"

#include "pdfkit/core/PDFAnnotationLine.h"

#include "PageCanvas.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::shared_ptr<PDFAnnotationLine> lineOf(const QRectF& bounds, QPointF start, QPointF end, qreal width)
{
    auto line = std::make_shared<PDFAnnotationLine>(bounds);
    line->setColor(Qt::black);
    if (width > 0)
        line->setBorder(PDFBorder(width, kPDFBorderStyleSolid));
    line->setStartPoint(start);
    line->setEndPoint(end);
    return line;
}

} // namespace

TEST(LineAnnotation, HitTestAroundTheSegment)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const struct {
        qreal width;
        QPointF p; // relative to the bounds origin (50, 60)
        bool hit;
    } cases[] = {
        {1, {50, 3.9}, true},  {1, {50, 4.0}, false},   {1, {50, -3.9}, true},  {0, {50, 3.9}, true}, // 0: no border
        {20, {50, 9.9}, true}, {20, {50, 10.0}, false}, {nan, {50, 3.9}, true}, {nan, {50, 4.1}, false},
        {1, {103.9, 0}, true}, {1, {104.1, 0}, false}, // beyond the end point, within the tolerance
        {1, {-3.9, 1}, true},                          // outside the bounds on the other side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " at " << ::testing::PrintToString(c.p));
        const auto line = lineOf(QRectF(50, 60, 100, 0), {0, 0}, {100, 0}, c.width);
        EXPECT_EQ(YExtensions::hitTest(*line, QPointF(50, 60) + c.p), c.hit);
    }
    // Coinciding points are never hit.
    EXPECT_FALSE(YExtensions::hitTest(*lineOf(QRectF(0, 0, 10, 10), {5, 5}, {5, 5}, 4), {5, 5}));
    EXPECT_TRUE(YExtensions::isEmptyLine(*lineOf(QRectF(0, 0, 10, 10), {5, 5}, {5, 5}, 4)));
    EXPECT_FALSE(YExtensions::isEmptyLine(*lineOf(QRectF(0, 0, 10, 10), {5, 5}, {5, 5.001}, 4)));
}

TEST(LineAnnotation, DisplayRect)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const struct {
        QRectF bounds;
        qreal width;
        QRectF expected;
    } cases[] = {
        // Flat: d = 2, and 3d exceeds the height, so 2 more above and below.
        {{0, 0, 100, 0}, 1, {-2, -4, 104, 8}},       {{0, 0, 100, 100}, 1, {-2, -2, 104, 104}},
        {{0, 0, 100, 100}, 2.2, {-5, -5, 110, 110}}, // d = ceil(4.4)
        {{0, 0, 10, 100}, 3, {-12, -6, 34, 112}},    // d = 6, 18 exceeds the width only
        {{10, 20, 0, 0}, 0, {6, 16, 8, 8}},          {{0, 0, 100, 100}, nan, {-2, -2, 104, 104}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bounds));
        EXPECT_EQ(ZVLineDisplayRect(c.bounds, c.width), c.expected);
    }
}

TEST(LineAnnotation, DisplayRectCoversWhatIsDrawn)
{
    // Flat and slanting lines with every end shape: the redraw rectangle, widened by the one
    // device pixel that antialiasing may touch (half a point here), holds every inked pixel.
    const struct {
        QRectF bounds;
        QPointF end;
    } lines[] = {{{100, 100, 120, 1}, {120, 1}}, {{100, 60, 100, 100}, {100, 100}}, {{100, 60, 30, 100}, {30, 100}}};
    const int styles[] = {kPDFLineStyleSquare, kPDFLineStyleCircle, kPDFLineStyleDiamond, kPDFLineStyleOpenArrow,
                          kPDFLineStyleClosedArrow};
    for (const auto& l : lines) {
        for (const int style : styles) {
            for (const qreal width : {1.0, 4.0, 9.0}) {
                SCOPED_TRACE(::testing::Message()
                             << ::testing::PrintToString(l.bounds) << " style " << style << ", width " << width);
                const auto line = lineOf(l.bounds, {0, 0}, l.end, width);
                line->setStartLineStyle(style);
                line->setEndLineStyle(style);
                PageCanvas canvas(320, 220, 2);
                YExtensions::draw(*line, *canvas.painter());
                const QRectF drawn = canvas.toPage(canvas.inkedPixels());
                const QRectF redraw = YExtensions::displayRectForBounds(*line, line->bounds(), width);
                EXPECT_TRUE(redraw.adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn))
                    << ::testing::PrintToString(drawn) << " in " << ::testing::PrintToString(redraw);
            }
        }
    }
    // Where the margin suffices the rectangle is the margin rule's.
    const auto flat = lineOf(QRectF(0, 0, 100, 0), {0, 0}, {100, 0}, 1);
    flat->setStartLineStyle(kPDFLineStyleSquare);
    flat->setEndLineStyle(kPDFLineStyleOpenArrow);
    EXPECT_EQ(YExtensions::displayRectForBounds(*flat, flat->bounds(), 1), QRectF(-2, -4, 104, 8));
}
