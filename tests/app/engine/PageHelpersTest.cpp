#include "engine/ZVPageHelpers.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

using namespace YExtensions;

namespace {

TEST(PageHelpers, ThumbnailSizesFollowTheShownPage)
{
    EXPECT_EQ(thumbnailSize(QSizeF(612, 792), 100), QSize(77, 100));
    EXPECT_EQ(thumbnailSize(QSizeF(792, 612), 100), QSize(100, 77));
    EXPECT_EQ(thumbnailSize(QSizeF(100, 100), 50), QSize(50, 50));
    EXPECT_TRUE(thumbnailSize(QSizeF(0, 100), 50).isEmpty());
    EXPECT_TRUE(thumbnailSize(QSizeF(100, 100), qQNaN()).isEmpty());
}

TEST(PageHelpers, ThumbnailShowsWhatTheOverlayDraws)
{
    auto doc = std::make_shared<PDFDocument>();
    doc->insertPage(std::make_shared<PDFPage>(), 0);
    auto page = doc->pageAtIndex(0);
    const QRectF box = page->boundsForBox(kPDFDisplayBoxMediaBox);
    auto square = std::make_shared<PDFAnnotationSquare>(box);
    square->setInteriorColor(Qt::red);
    square->setColor(Qt::red);
    page->addAnnotation(square);
    square->setShouldDisplay(false); // the overlay has it

    const QImage thumb = thumbnailWithMaxLength(*page, 100, kPDFDisplayBoxMediaBox);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(qMax(thumb.width(), thumb.height()), 100);
    const QColor middle = thumb.pixelColor(thumb.width() / 2, thumb.height() / 2);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    EXPECT_FALSE(square->shouldDisplay()) << "hidden from page renders again";

    page->setRotation(90);
    const QImage turned = thumbnailWithMaxLength(*page, 100, kPDFDisplayBoxMediaBox);
    EXPECT_EQ(turned.size(), thumbnailSize(box.size().transposed(), 100));
}

} // namespace
