// The thumbnails' share of the tile cache the views share: the thumbnails on screen, and those
// that scrolled away go before any on screen.
#include "TestSupport.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFTileCache.h"
#include "sidebar/PDFThumbnailRenderer.h"

#include <gtest/gtest.h>

namespace {

TEST(PDFThumbnailRenderer, ItsShareIsTheThumbnailsOnScreenAndScrolledAwayOnesGoFirst)
{
    const auto document = PDFDocument::documentWithFile(zvtest::fixturePath(QStringLiteral("labels.pdf")));
    ASSERT_TRUE(document);
    ASSERT_GE(document->pageCount(), 7);
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < document->pageCount(); ++i)
        pages.push_back(document->pageAtIndex(i));
    PDFTileCache cache(0);
    PDFThumbnailRenderer renderer(&cache);
    auto show = [&](std::vector<std::shared_ptr<PDFPage>> shown) {
        renderer.setWantedPages(shown, kPDFDisplayBoxCropBox, 120, 1.0);
        renderer.waitForIdle();
    };
    auto cached = [&](int index) {
        bool current = false;
        return !renderer.thumbnail(pages[index], kPDFDisplayBoxCropBox, 120, 1.0, &current).isNull() && current;
    };

    show({pages[0], pages[1], pages[2]});
    const qint64 threeShown = renderer.tileBytesWanted();
    EXPECT_GT(threeShown, 0);
    EXPECT_EQ(cache.budgetBytes(), threeShown);
    EXPECT_TRUE(cached(0) && cached(1) && cached(2));

    // Scrolled on: the rows just left stay while they fit in the share (room for the way back).
    show({pages[3], pages[4], pages[5]});
    EXPECT_TRUE(cached(0) && cached(1) && cached(2));
    EXPECT_LE(cache.usedBytes(), cache.budgetBytes());

    // One row shown: the share shrinks to it, the rows that scrolled away go, the shown one stays.
    show({pages[6]});
    EXPECT_LT(renderer.tileBytesWanted(), threeShown);
    EXPECT_TRUE(cached(6));
    EXPECT_FALSE(cached(0));
    EXPECT_LE(cache.usedBytes(), cache.budgetBytes());

    // Nothing shown (the sidebar closed): nothing kept.
    show({});
    EXPECT_EQ(renderer.tileBytesWanted(), 0);
    EXPECT_EQ(cache.usedBytes(), 0);
}

} // namespace
