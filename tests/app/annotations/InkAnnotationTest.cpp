/*
 * Exercises ink annotations built from page-space strokes: their geometry, hit testing, moving,
 * redraw area and a round trip through a PDF file. The helpers smooth samples into a path, size
 * the bounds from the paths and then store the strokes relative to the bounds origin. Moving
 * changes the stored strokes and leaves the bounds alone, so the two can drift apart. Several
 * tests provoke that drift, because the redraw rectangle must then cover both.
 */
#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVInkAnnotation.h"
#include "annotations/ZVInkGeometry.h"
#include "annotations/ZVInkSmoothing.h"

#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "PageCanvas.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// A freehand stroke as the ink tool builds it from pointer samples, in page space.
QPainterPath sampledStroke(const QList<QPointF>& samples)
{
    QPainterPath path;
    for (const QPointF& p : samples)
        YExtensions::addPoint(p, path);
    return path;
}

std::shared_ptr<PDFAnnotationInk> inkFromPagePaths(const QList<QPainterPath>& paths, qreal lineWidth)
{
    // The bounds must exist before addPagePaths runs, since their origin is what it subtracts from
    // the page points.
    auto ink = std::make_shared<PDFAnnotationInk>(ZVInkBoundsForPaths(paths));
    ink->setColor(Qt::blue);
    // A width of 0 sets no border at all, and borderLineWidth then reports 0.
    if (lineWidth > 0)
        ink->setBorder(PDFBorder(lineWidth, kPDFBorderStyleSolid));
    YExtensions::addPagePaths(*ink, paths);
    return ink;
}

} // namespace

TEST(InkAnnotation, BuiltFromPagePaths)
{
    QPainterPath straight(QPointF(10.2, 10.7));
    straight.lineTo(50.5, 30.1);
    const auto ink = inkFromPagePaths({straight}, 2);
    // The stroke spans (10.2, 10.7) to (50.5, 30.1), which widens to whole points 10..51 and
    // 10..31 and then grows by 8 on each side: 41 + 16 = 57 and 21 + 16 = 37.
    EXPECT_EQ(ink->bounds(), QRectF(2, 2, 57, 37));
    ASSERT_EQ(ink->paths().size(), 1);
    // Kept relative to the bounds origin; page space again through pagePaths.
    EXPECT_EQ(YExtensions::pointLists(*ink).at(0), (QList<QPointF>{{8.2, 8.7}, {48.5, 28.1}}));
    EXPECT_EQ(YExtensions::pagePaths(*ink).at(0), straight);
    EXPECT_EQ(YExtensions::borderLineWidth(*ink), 2);
    EXPECT_EQ(YExtensions::enclosedBounds(*ink), ink->bounds());
    EXPECT_FALSE(YExtensions::isResizable(*ink));

    const auto none = inkFromPagePaths({}, 0);
    // With no strokes the union is empty at the origin, and only the margin of 8 remains.
    EXPECT_EQ(none->bounds(), QRectF(-8, -8, 16, 16));
    EXPECT_TRUE(none->paths().isEmpty());
    EXPECT_EQ(YExtensions::borderLineWidth(*none), 0);
}

TEST(InkAnnotation, HitTestUsesTheBorderWidth)
{
    QPainterPath flat(QPointF(110, 120));
    flat.lineTo(210, 120);
    const auto thin = inkFromPagePaths({flat}, 2);
    // The reach is half the border width but at least 4, and the limit itself misses. Width 2
    // therefore hits at 3.9 and not at 4, while width 12 below reaches almost 6.
    EXPECT_TRUE(YExtensions::hitTest(*thin, {150, 123.9}));
    EXPECT_FALSE(YExtensions::hitTest(*thin, {150, 124}));
    EXPECT_FALSE(YExtensions::hitTest(*thin, {150, 125.9}));
    const auto wide = inkFromPagePaths({flat}, 12);
    EXPECT_TRUE(YExtensions::hitTest(*wide, {150, 125.9}));
    EXPECT_FALSE(YExtensions::hitTest(*wide, {150, 126}));
    const auto borderless = inkFromPagePaths({flat}, 0);
    EXPECT_TRUE(YExtensions::hitTest(*borderless, {150, 123.9}));
}

TEST(InkAnnotation, MovingShiftsTheStrokesNotTheBounds)
{
    const auto ink = inkFromPagePaths({sampledStroke({{100, 100}, {120, 110}, {140, 100}, {160, 115}})}, 1);
    const QRectF bounds = ink->bounds();
    const QList<QPointF> before = YExtensions::pointLists(*ink).at(0);
    YExtensions::moveByOffset(*ink, {5, -3});
    EXPECT_EQ(ink->bounds(), bounds);
    const QList<QPointF> after = YExtensions::pointLists(*ink).at(0);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_EQ(after.at(i), before.at(i) + QPointF(5, -3));
    // Hit testing and the redraw rectangle follow the strokes.
    EXPECT_TRUE(YExtensions::hitTest(*ink, {125, 107}));
    YExtensions::moveByOffset(*ink, {0, -17});
    const QRectF redraw = YExtensions::displayRect(*ink);
    EXPECT_TRUE(redraw.contains(bounds));
    // The two moves add up to -20, so the sample at y = 100 is now at 80, less a margin of 1 for
    // the line width. The smoothed curve dips slightly past its samples, hence an upper limit and
    // not an exact value.
    EXPECT_LE(redraw.y(), 100 - 20 - 1);
}

TEST(InkAnnotation, DisplayRectCoversStrokesOutsideTheBounds)
{
    const auto ink = inkFromPagePaths({sampledStroke({{100, 100}, {120, 130}, {140, 100}})}, 2);
    YExtensions::moveByOffset(*ink, {-40, 0}); // the strokes now reach 30 points left of the bounds
    const QRectF r = YExtensions::displayRect(*ink);
    // The leftmost sample moves from 100 to 60, and the margin is the full border width of 2.
    EXPECT_EQ(r.x(), 100 - 40 - 2);
    EXPECT_GE(r.x() + r.width(), ink->bounds().x() + ink->bounds().width());
    // The width passed in replaces the border's own 2, so the margin becomes 10 and the left edge
    // 50.
    EXPECT_EQ(YExtensions::displayRectForBounds(*ink, ink->bounds(), 10).x(), 100 - 40 - 10);
}

TEST(InkAnnotation, DisplayRectHoldsTheDrawnStrokes)
{
    for (const qreal width : {0.0, 1.0, 5.0, 14.0}) {
        SCOPED_TRACE(width);
        const QPainterPath zigzag = sampledStroke({{60, 60}, {90, 140}, {120, 70}, {150, 150}, {180, 60}});
        const auto ink = inkFromPagePaths({zigzag, sampledStroke({{70, 100}, {170, 101}})}, width);
        ink->setColor(Qt::black);
        YExtensions::moveByOffset(*ink, {-25, 30}); // partly outside the bounds, as while dragged
        // The moved strokes span roughly 35..155 by 90..180, which leaves room for the widest pen;
        // ink clipped at the canvas edge would go unmeasured.
        PageCanvas canvas(260, 240, 2);
        YExtensions::draw(*ink, *canvas.painter());
        const QRectF drawn = canvas.toPage(canvas.inkedPixels());
        const QRectF redraw = YExtensions::displayRect(*ink);
        // At scale 2, half a point is one device pixel, the slack allowed for antialiasing at the
        // edges.
        EXPECT_TRUE(redraw.adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn))
            << ::testing::PrintToString(drawn) << " in " << ::testing::PrintToString(redraw);
    }
}

TEST(InkAnnotation, StrokesSurviveSavingAndReopening)
{
    auto document = PDFDocument::documentWithFile(zvtest::fixturePath("text.pdf"));
    ASSERT_TRUE(document);
    const QPainterPath stroke = sampledStroke({{100, 500}, {130, 520}, {160, 505}, {190, 530}, {220, 500}});
    const auto ink = inkFromPagePaths({stroke}, 3);
    document->pageAtIndex(0)->addAnnotation(ink);

    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/ink-XXXXXX");
    const QString path = dir.filePath("ink.pdf");
    ASSERT_TRUE(document->writeToFile(path));
    // Exit status 0 means qpdf found neither errors nor warnings in the written file.
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", path}), 0);

    auto reopened = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(reopened);
    std::shared_ptr<PDFAnnotationInk> read;
    // Other annotation types fail the cast and are skipped; if the page held several inks, the
    // last would be kept.
    for (const auto& a : reopened->pageAtIndex(0)->annotations())
        if (auto i = std::dynamic_pointer_cast<PDFAnnotationInk>(a))
            read = i;
    ASSERT_TRUE(read);
    // The file keeps strokes as flattened point lists: the samples are still hit, and points
    // between them on the curve too.
    for (const qreal percent : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.0}) {
        const QPointF p = stroke.pointAtPercent(percent);
        EXPECT_TRUE(YExtensions::hitTest(*read, p)) << percent;
        // Width 3 gives the minimum reach of 4. An offset of 12 stays beyond it even where the
        // stroke slants and the nearest point on it is closer than 12.
        EXPECT_FALSE(YExtensions::hitTest(*read, p + QPointF(0, 12))) << percent;
    }
}
