/*
 * Follows a freehand stroke from its first pointer sample to the annotation it becomes. Samples
 * pass through the smoothing that YExtensions::addPoint applies, so the expected path is built by
 * feeding that function the same points. The resulting path is what gets measured, drawn and
 * finally handed to an ink annotation, which takes its bounds and border width from the stroke.
 */
#include "annotations/ZVFreehandStroke.h"
#include "annotations/ZVInkAnnotation.h"
#include "annotations/ZVInkGeometry.h"
#include "annotations/ZVInkSmoothing.h"

#include "pdfkit/core/PDFAnnotationInk.h"

#include "PageCanvas.h"
#include "PathElements.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(FreehandStroke, GrowsBySmoothedSamples)
{
    const QList<QPointF> samples = {{100, 100}, {104, 103}, {109, 104}, {115, 102}, {120, 97}};
    ZVFreehandStroke stroke(samples.first(), 2);
    QPainterPath expected;
    YExtensions::addPoint(samples.first(), expected);
    for (qsizetype i = 1; i < samples.size(); ++i) {
        stroke.addPoint(samples.at(i));
        YExtensions::addPoint(samples.at(i), expected);
    }
    // Tolerance 0 demands identical segments, so the constructor must add the first sample just as
    // addPoint does.
    expectSegments(stroke.path(), segmentsOf(expected), 0);
    EXPECT_EQ(stroke.lineWidth(), 2);
}

TEST(FreehandStroke, ShortStrokesAreNotKept)
{
    // The press, then drag samples; the fourth segment makes the stroke worth keeping. A pointer
    // that does not move adds nothing.
    ZVFreehandStroke stroke({10, 10}, 1);
    EXPECT_FALSE(stroke.isLongEnough());
    stroke.addPoint({12, 10});
    stroke.addPoint({12, 10});
    stroke.addPoint({14, 11});
    // Three distinct samples make a move and two curves, three elements; (16, 13) below brings the
    // fourth.
    EXPECT_FALSE(stroke.isLongEnough());
    stroke.addPoint({14, 11});
    stroke.addPoint({16, 13});
    EXPECT_TRUE(stroke.isLongEnough());
}

TEST(FreehandStroke, DrawnRoundAndCoveredByItsDisplayRect)
{
    ZVFreehandStroke stroke({20, 20}, 6);
    for (const QPointF p : {QPointF(30, 22), QPointF(40, 20), QPointF(50, 24), QPointF(60, 20)})
        stroke.addPoint(p);
    PageCanvas canvas(80, 50, 2);
    stroke.draw(*canvas.painter(), Qt::black);
    EXPECT_TRUE(canvas.inked({40, 20}));
    EXPECT_TRUE(canvas.inked({17.5, 20})); // round cap beyond the first sample
    EXPECT_FALSE(canvas.inked({40, 28}));

    const QRectF drawn = canvas.toPage(canvas.inkedPixels());
    EXPECT_TRUE(stroke.displayRect().contains(drawn))
        << ::testing::PrintToString(stroke.displayRect()) << ::testing::PrintToString(drawn);
    // The margin is the full line width, 20 - 6 = 14, although the round cap reaches only to 17.
    EXPECT_EQ(stroke.displayRect().x(), 14);
}

TEST(FreehandStroke, BecomesAnInkAnnotation)
{
    ZVFreehandStroke stroke({200, 300}, 3);
    for (const QPointF p : {QPointF(210, 305), QPointF(222, 306), QPointF(236, 301), QPointF(250, 290)})
        stroke.addPoint(p);
    ASSERT_TRUE(stroke.isLongEnough());

    // Bounds come first because addPagePaths stores the strokes relative to their origin.
    PDFAnnotationInk ink(ZVInkBoundsForPaths({stroke.path()}));
    ink.setBorder(PDFBorder(stroke.lineWidth(), kPDFBorderStyleSolid));
    YExtensions::addPagePaths(ink, {stroke.path()});
    EXPECT_EQ(YExtensions::pagePaths(ink).at(0), stroke.path());
    EXPECT_TRUE(YExtensions::hitTest(ink, {222, 306}));
    EXPECT_TRUE(ink.bounds().contains(stroke.path().boundingRect()));
}
