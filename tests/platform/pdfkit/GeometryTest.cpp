/*
 * Checks that a page's rotation, boxes, text positions and rendered pixels agree with one another.
 * Page space starts at the MediaBox's lower left corner with y going up, while display space
 * starts at the top left of the shown box with y going down; transformForBox leads from the first
 * to the second and follows the page's current rotation. The tests open fixture files and compare
 * page answers with known numbers, or look for dark pixels where the transform puts a glyph. The
 * last two render through display lists, in tiles and from two threads.
 */
#include "PdfTestSupport.h"

#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QImage>

#include <gtest/gtest.h>

using pdftest::openFixture;

namespace {

bool near(QRectF a, QRectF b, qreal eps = 0.01)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps && std::abs(a.width() - b.width()) < eps
           && std::abs(a.height() - b.height()) < eps;
}

// The rectangle is rounded outwards to whole pixels and clipped to the image. One that lies wholly
// outside leaves nothing to loop over and counts as having no ink.
bool hasInk(const QImage& image, QRectF rect)
{
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

TEST(PDFPageGeometry, RotationIsReadInheritedAndNormalised)
{
    auto doc = openFixture("rotated.pdf");
    ASSERT_TRUE(doc);
    const int expected[] = {0, 90, 180, 270, 270, 90, 90};
    ASSERT_EQ(doc->pageCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(doc->pageAtIndex(i)->rotation(), expected[i]) << "page " << i;
    // The inherited page also inherits its MediaBox from the intermediate node.
    EXPECT_EQ(doc->pageAtIndex(6)->boundsForBox(kPDFDisplayBoxMediaBox), QRectF(0, 0, 300, 500));

    auto page = doc->pageAtIndex(0);
    // Whole turns are taken off or added: -90 + 360 = 270, 450 - 360 = 90. The value replaces the
    // old rotation: 450 set on a page at 270 gives 90, where adding them would give 720, that is
    // 0.
    for (auto [set, want] : {std::pair{-90, 270}, {450, 90}, {720, 0}, {180, 180}}) {
        page->setRotation(set);
        EXPECT_EQ(page->rotation(), want) << set;
    }
}

TEST(PDFPageGeometry, BoxesAreInPageSpaceFromTheMediaBoxOrigin)
{
    auto doc = openFixture("boxes.pdf");
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    // By the text position given below, the MediaBox origin is user space (100, 200), so the crop
    // box at (20, 50) here starts at (120, 250) in user space. The bleed and art boxes are
    // expected to equal the crop box, PDF's default for both.
    struct Case {
        PDFDisplayBox box;
        QRectF want;
    } cases[] = {
        {kPDFDisplayBoxMediaBox, {0, 0, 612, 792}},  {kPDFDisplayBoxCropBox, {20, 50, 480, 650}},
        {kPDFDisplayBoxTrimBox, {30, 60, 460, 630}}, {kPDFDisplayBoxBleedBox, {20, 50, 480, 650}},
        {kPDFDisplayBoxArtBox, {20, 50, 480, 650}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(page->boundsForBox(c.box), c.want)) << int(c.box);

    // Text drawn at user space (150, 300) sits at page space (50, 100).
    const QRectF first = page->characterBoundsAtIndex(0);
    EXPECT_NEAR(first.x(), 50, 1);
    // The baseline is at y = 100, so the character's box has to start below it and end above it.
    EXPECT_LT(first.y(), 100);
    EXPECT_GT(first.y() + first.height(), 100);

    page->setBoundsForBox(QRectF(10, 10, 300, 300), kPDFDisplayBoxCropBox);
    EXPECT_TRUE(near(page->boundsForBox(kPDFDisplayBoxCropBox), QRectF(10, 10, 300, 300)));
    EXPECT_EQ(page->displaySize(kPDFDisplayBoxCropBox), QSizeF(300, 300));
}

TEST(PDFPageGeometry, DisplayTransformPutsTheRightCornerTopLeft)
{
    auto doc = openFixture("boxes.pdf");
    auto page = doc->pageAtIndex(0);
    const QRectF crop = page->boundsForBox(kPDFDisplayBoxCropBox);
    // With the crop box of boxes.pdf these are 20, 50, 500 and 700. A clockwise quarter turn
    // brings the lower left corner (20, 50) to the top left, and 480 x 650 becomes 650 x 480.
    const qreal x0 = crop.x(), y0 = crop.y(), x1 = crop.x() + crop.width(), y1 = crop.y() + crop.height();
    struct Case {
        int rotation;
        QPointF topLeftCorner;
        QSizeF size;
    } cases[] = {
        {0, {x0, y1}, {480, 650}},
        {90, {x0, y0}, {650, 480}},
        {180, {x1, y0}, {480, 650}},
        {270, {x1, y1}, {650, 480}},
    };
    for (const auto& c : cases) {
        page->setRotation(c.rotation);
        // Fetched after setRotation, since the transform depends on the rotation.
        const QTransform t = page->transformForBox(kPDFDisplayBoxCropBox);
        const QPointF origin = t.map(c.topLeftCorner);
        EXPECT_NEAR(origin.x(), 0, 1e-6) << c.rotation;
        EXPECT_NEAR(origin.y(), 0, 1e-6) << c.rotation;
        EXPECT_EQ(page->displaySize(kPDFDisplayBoxCropBox), c.size) << c.rotation;
        const QRectF mapped = t.mapRect(crop);
        EXPECT_TRUE(near(mapped, QRectF(QPointF(0, 0), c.size))) << c.rotation;
    }
}

// Text positions (from MuPDF's text) and pixels (from MuPDF's renderer) agree through our
// conversions on every rotation and box: the first character's box holds ink.
TEST(PDFPageGeometry, TextBoundsLandOnRenderedInk)
{
    struct Case {
        const char* file;
        int page;
        PDFDisplayBox box;
    } cases[] = {
        {"rotated.pdf", 0, kPDFDisplayBoxCropBox},  {"rotated.pdf", 1, kPDFDisplayBoxCropBox},
        {"rotated.pdf", 2, kPDFDisplayBoxCropBox},  {"rotated.pdf", 3, kPDFDisplayBoxCropBox},
        {"rotated.pdf", 6, kPDFDisplayBoxMediaBox}, {"boxes.pdf", 0, kPDFDisplayBoxCropBox},
        {"boxes.pdf", 0, kPDFDisplayBoxMediaBox},   {"boxes.pdf", 1, kPDFDisplayBoxCropBox},
        {"boxes.pdf", 1, kPDFDisplayBoxTrimBox},
    };
    for (const auto& c : cases) {
        auto doc = openFixture(c.file);
        auto page = doc->pageAtIndex(c.page);
        const qreal scale = 2.0;
        const QImage image = page->imageForBox(c.box, scale);
        ASSERT_FALSE(image.isNull()) << c.file << c.page;
        const QSizeF size = page->displaySize(c.box) * scale;
        // A part of a pixel takes a whole one, but the 1e-6 keeps floating point noise from adding
        // a pixel: 960.0000001 gives 960, 960.4 gives 961.
        EXPECT_EQ(image.size(), QSize(int(std::ceil(size.width() - 1e-6)), int(std::ceil(size.height() - 1e-6))));
        // Qt applies the left factor first: page space to display space, then the scale. Swapped,
        // the transform's offsets would not be scaled.
        const QTransform toPixels = page->transformForBox(c.box) * QTransform::fromScale(scale, scale);
        const QRectF glyph = toPixels.mapRect(page->characterBoundsAtIndex(0));
        EXPECT_TRUE(hasInk(image, glyph)) << c.file << " page " << c.page << " box " << int(c.box);
        // ... and a blank area beside the text stays blank.
        const QRectF beside = toPixels.mapRect(page->characterBoundsAtIndex(0).translated(0, 60));
        // Without this, an image dark all over would pass the ink check.
        EXPECT_FALSE(hasInk(image, beside)) << c.file << " page " << c.page;
    }
}

TEST(PDFPageGeometry, TilesMatchTheWholePage)
{
    auto doc = openFixture("rotated.pdf");
    auto list = doc->pageAtIndex(1)->displayList();
    ASSERT_TRUE(list);
    PDFRenderRequest whole;
    whole.scale = 1.5;
    const QImage full = list->render(whole);
    ASSERT_FALSE(full.isNull());
    PDFRenderRequest part = whole;
    // The tile is in pixels of the scaled page, not in points, which is why the same rectangle
    // cuts the matching part out of the full image.
    part.tile = QRect(100, 200, 300, 250);
    const QImage tile = list->render(part);
    ASSERT_EQ(tile.size(), QSize(300, 250));
    EXPECT_EQ(tile, full.copy(part.tile));

    std::atomic<bool> cancelled{true};
    EXPECT_TRUE(list->render(whole, &cancelled).isNull());
    whole.scale = -1;
    EXPECT_TRUE(list->render(whole).isNull());
}

TEST(PDFPageGeometry, DisplayListsRenderFromWorkerThreads)
{
    auto doc = openFixture("text.pdf");
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < doc->pageCount(); ++i)
        pages.push_back(doc->pageAtIndex(i));
    // Sized before the threads start and not resized, so the workers need no lock: worker w writes
    // slot w * pages + i, and with 3 pages the second one fills 3 to 5.
    std::vector<QImage> images(pages.size() * 2);
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w)
        workers.emplace_back([&, w] {
            for (size_t i = 0; i < pages.size(); ++i) {
                auto list = pages[i]->displayList(true);
                if (list) {
                    PDFRenderRequest r;
                    r.scale = 0.5;
                    images[size_t(w) * pages.size() + i] = list->render(r);
                }
            }
        });
    for (auto& t : workers)
        t.join();
    for (size_t i = 0; i < pages.size(); ++i) {
        // A worker that got no display list leaves its image null. Two null images would compare
        // equal, so this check has to come first.
        ASSERT_FALSE(images[i].isNull());
        EXPECT_EQ(images[i], images[pages.size() + i]);
    }
}
