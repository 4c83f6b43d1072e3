#include "document/ZVPage.h"

#include "pdfview/ZVPDFView.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "theme/ZVThemeProvider.h"

#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(ZVPageRibbon, GeometryAtScaleOneAndTwo)
{
    const QSizeF letter(612, 792);
    const QPainterPath path = ZVPage::createBookmarkIndicatorPath(1, letter);
    EXPECT_EQ(path.boundingRect(), QRectF(582, 752, 20, 40));
    // The notch tip, a third of the way up, in the middle.
    ASSERT_EQ(path.elementCount(), 6);
    EXPECT_DOUBLE_EQ(path.elementAt(1).x, 592);
    EXPECT_NEAR(path.elementAt(1).y, 765.3333, 1e-3);
    EXPECT_FALSE(path.contains(QPointF(592, 755)));
    EXPECT_TRUE(path.contains(QPointF(592, 780)));

    EXPECT_EQ(ZVPage::bookmarkIndicatorHotArea(1, letter), QRectF(QPointF(542, 732), QPointF(612, 792)));

    const QRectF doubled = ZVPage::createBookmarkIndicatorPath(2, letter).boundingRect();
    EXPECT_EQ(doubled.size(), QSizeF(40, 80));
    EXPECT_EQ(doubled.right(), 602);
    EXPECT_EQ(doubled.top(), 712);
}

TEST(ZVPageIdentity, UuidIsStableAndUnique)
{
    ZVPage a;
    ZVPage b;
    const QString first = a.uuid();
    EXPECT_EQ(a.uuid(), first);
    EXPECT_NE(b.uuid(), first);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(first).hasMatch())
        << first.toStdString();
    EXPECT_FALSE(a.isBookmarked());
}

class ZVPageDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = ZVDocument::documentWithURL(QUrl::fromLocalFile(zvtest::fixturePath("text.pdf")), &view);
        ASSERT_TRUE(document);
        page = std::dynamic_pointer_cast<ZVPage>(document->pageAtIndex(0));
        ASSERT_TRUE(page);
    }
    void TearDown() override { document->setDelegate(nullptr); }

    ZVPDFView view;
    std::shared_ptr<ZVDocument> document;
    std::shared_ptr<ZVPage> page;
};

TEST_F(ZVPageDocumentTest, ThumbnailShowsTheRibbonOnlyWhenBookmarked)
{
    ZVTheme* theme = ZVThemeProvider::current();
    const QImage plain = page->thumbnail(QSize(153, 198), kPDFDisplayBoxCropBox);
    ASSERT_FALSE(plain.isNull());
    EXPECT_LE(plain.width(), 153);
    EXPECT_LE(plain.height(), 198);
    // At a quarter of the page the ribbon is 5 wide, 10 from the right edge, from the top down.
    const QPoint ribbon(plain.width() - 13, 3);
    EXPECT_NE(plain.pixelColor(ribbon).rgb(), theme->secondaryColor().rgb());

    page->setIsBookmarked(true);
    const QImage marked = page->thumbnail(QSize(153, 198), kPDFDisplayBoxCropBox);
    EXPECT_EQ(marked.pixelColor(ribbon).rgb(), theme->secondaryColor().rgb());
}

TEST_F(ZVPageDocumentTest, HitTestPrefersDrawnAnnotationsThenOverlayOnes)
{
    auto drawn = std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 100, 100));
    auto overlayFirst = std::make_shared<PDFAnnotationSquare>(QRectF(300, 300, 100, 100));
    auto overlaySecond = std::make_shared<PDFAnnotationSquare>(QRectF(320, 320, 100, 100));
    page->addAnnotation(overlayFirst);
    page->addAnnotation(overlaySecond);
    page->addAnnotation(drawn);
    overlayFirst->setShouldDisplay(false);
    overlaySecond->setShouldDisplay(false);
    EXPECT_EQ(page->annotationAtPoint(QPointF(150, 150)), drawn);
    EXPECT_EQ(page->annotationAtPoint(QPointF(350, 350)), overlayFirst);
    EXPECT_EQ(page->annotationAtPoint(QPointF(410, 410)), overlaySecond);
    EXPECT_EQ(page->annotationAtPoint(QPointF(10, 10)), nullptr);
}

} // namespace
