/*
 * Checks the bookmark ribbon of a page, its identity, its thumbnail and which annotation is found
 * at a point. The ribbon and identity tests work without a document. The others open one together
 * with a view and clear the document's delegate at the end, before either is destroyed. Hit
 * testing is checked first with squares added in memory, then with a PDF put together here, whose
 * annotations are told apart by their position in the page's list.
 */
#include "document/ZVPage.h"

#include "pdfview/ZVPDFView.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "theme/ZVThemeProvider.h"

#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

TEST(ZVPageRibbon, GeometryAtScaleOneAndTwo)
{
    const QSizeF letter(612, 792);
    const QPainterPath path = ZVPage::createBookmarkIndicatorPath(1, letter);
    // Page coordinates rise upwards, so the ribbon hangs from the top edge at 792 down to 752, and
    // top() is its lower end. Its right side, 582 + 20 = 602, stays 10 from the page's edge.
    EXPECT_EQ(path.boundingRect(), QRectF(582, 752, 20, 40));
    // The notch tip, a third of the way up, in the middle.
    ASSERT_EQ(path.elementCount(), 6);
    EXPECT_DOUBLE_EQ(path.elementAt(1).x, 592);
    // The ribbon is 40 high, so the tip lies at 752 + 40 / 3 = 765.33. At x 592, the point at 755
    // is below it in the notch and outside, the one at 780 above it and inside.
    EXPECT_NEAR(path.elementAt(1).y, 765.3333, 1e-3);
    EXPECT_FALSE(path.contains(QPointF(592, 755)));
    EXPECT_TRUE(path.contains(QPointF(592, 780)));

    // Larger than the ribbon: 40 further left, 20 further down, and out to the page's right edge.
    EXPECT_EQ(ZVPage::bookmarkIndicatorHotArea(1, letter), QRectF(QPointF(542, 732), QPointF(612, 792)));

    // The ribbon doubles to 40 by 80 but its margin does not: the right side stays at 602 and the
    // lower end is 792 - 80 = 712.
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
    // Asked twice, since an identifier made afresh on each call would still look unique.
    EXPECT_EQ(a.uuid(), first);
    EXPECT_NE(b.uuid(), first);
    // The form is fixed: upper-case hex digits in groups of 8, 4, 4, 4 and 12, without braces.
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(first).hasMatch())
        << first.toStdString();
    EXPECT_FALSE(a.isBookmarked());
}

class ZVPageDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = ZVDocument::documentWithURL(QUrl::fromLocalFile(zvtest::fixturePath("text.pdf")), &view);
        ASSERT_TRUE(document);
        // The document hands out pages by their base class; the cast fails unless it really made a
        // ZVPage.
        page = std::dynamic_pointer_cast<ZVPage>(document->pageAtIndex(0));
        ASSERT_TRUE(page);
    }
    void TearDown() override { document->setDelegate(nullptr); }

    // Declared first and so destroyed last, after the page and the document that was opened with
    // it.
    ZVPDFView view;
    std::shared_ptr<ZVDocument> document;
    std::shared_ptr<ZVPage> page;
};

TEST_F(ZVPageDocumentTest, ThumbnailShowsTheRibbonOnlyWhenBookmarked)
{
    ZVTheme* theme = ZVThemeProvider::current();
    const QImage plain = page->thumbnail(QSize(153, 198), kPDFDisplayBoxCropBox);
    ASSERT_FALSE(plain.isNull());
    // The size asked for is a limit: the image may be smaller but not larger.
    EXPECT_LE(plain.width(), 153);
    EXPECT_LE(plain.height(), 198);
    // At a quarter of the page the ribbon is 5 wide, 10 from the right edge, from the top down.
    const QPoint ribbon(plain.width() - 13, 3);
    // The margin of 10 is not scaled. In an image 153 wide the ribbon spans x 138 to 143, and the
    // sample at (140, 3) lies above the notch. It must differ from the theme's colour now, or the
    // match after bookmarking would prove nothing.
    EXPECT_NE(plain.pixelColor(ribbon).rgb(), theme->secondaryColor().rgb());

    page->setIsBookmarked(true);
    // Asked for again at the same size, so an image kept from before the bookmark would fail here.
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
    // Takes the annotation out of the page's own drawing only; it must still be found by a hit.
    overlayFirst->setShouldDisplay(false);
    overlaySecond->setShouldDisplay(false);
    EXPECT_EQ(page->annotationAtPoint(QPointF(150, 150)), drawn);
    // The point lies in both overlay squares, and the one added first wins. At (410, 410) only the
    // second, which reaches 420, is left.
    EXPECT_EQ(page->annotationAtPoint(QPointF(350, 350)), overlayFirst);
    EXPECT_EQ(page->annotationAtPoint(QPointF(410, 410)), overlaySecond);
    EXPECT_EQ(page->annotationAtPoint(QPointF(10, 10)), nullptr);
}

// One page of real annotations, one of each kind the program handles, apart from one another,
// plus squares the file hides with its flags. Annotations are listed with their /NM.
QByteArray pageOfEveryKind()
{
    // The order matters: nameOf names an annotation by its position, so a change here needs the
    // same change in its table and in the expected count of 11.
    const std::vector<QByteArray> annotations = {
        // A diagonal line: its box holds much more than the line.
        "/Subtype /Line /NM (line) /Rect [100 100 300 300] /L [100 100 300 300] /BS << /W 1 >> /C [1 0 0]",
        // A diagonal ink stroke.
        "/Subtype /Ink /NM (ink) /Rect [400 400 500 500] /InkList [[400 400 450 450 500 500]] /BS << /W 2 >> /C [0 0 "
        "1]",
        "/Subtype /Circle /NM (circle) /Rect [100 400 200 500] /BS << /W 1 >> /C [0 1 0]",
        "/Subtype /Square /NM (square) /Rect [100 600 200 700] /BS << /W 1 >> /C [0 1 0]",
        "/Subtype /Highlight /NM (markup) /Rect [300 600 400 620] /QuadPoints [300 620 400 620 300 600 400 600] /C [1 "
        "1 0]",
        "/Subtype /Text /NM (note) /Rect [450 650 470 670] /Name /Note /Contents (a note) /C [1 1 0]",
        "/Subtype /FreeText /NM (freetext) /Rect [250 700 400 740] /DA (/Helv 12 Tf 0 g) /Contents (free text)",
        // Above the square, but hidden: the square shows through and is the one hit.
        "/Subtype /Square /NM (hidden over square) /F 2 /Rect [90 590 210 710] /BS << /W 1 >> /C [1 0 0]",
        "/Subtype /Square /NM (hidden) /F 2 /Rect [450 200 550 260] /BS << /W 1 >> /C [1 0 0]",
        "/Subtype /Square /NM (no view) /F 32 /Rect [450 280 550 340] /BS << /W 1 >> /C [1 0 0]",
        // Printable only when shown: the print flag alone hides nothing.
        "/Subtype /Square /NM (printed) /F 4 /Rect [450 40 550 80] /BS << /W 1 >> /C [1 0 0]",
    };
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray refs;
    // Catalog, page tree and page are objects 1 to 3, so annotations start at 4: the first is "4 0
    // R", the eleventh "14 0 R".
    for (size_t i = 0; i < annotations.size(); ++i)
        refs += QByteArray::number(int(i) + 4) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs + "] >>");
    for (const QByteArray& annotation : annotations)
        objects.push_back("<< /Type /Annot " + annotation + " >>");
    return zvtest::assemblePDF(objects);
}

QString nameOf(const std::shared_ptr<PDFAnnotation>& annotation, const std::shared_ptr<PDFPage>& page)
{
    if (!annotation)
        return QStringLiteral("nothing");
    const auto& all = page->annotations();
    const auto found = std::find(all.begin(), all.end(), annotation);
    static const char* names[] = {"line",   "ink",     "circle",   "square",
                                  "markup", "note",    "freetext", "hidden over square",
                                  "hidden", "no view", "printed"};
    // An annotation that is not in the list gives the list's size, here 11, which is past the
    // table and comes out as "?".
    const auto index = found - all.begin();
    return index < qsizetype(std::size(names)) ? QString::fromLatin1(names[index]) : QStringLiteral("?");
}

TEST(ZVPageHitTest, EachKindIsHitByItsShapeAndHiddenOnesAreNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kinds.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pageOfEveryKind());
    // Closed so that the bytes are on disk before the document is read.
    file.close();
    ZVPDFView view;
    const auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
    ASSERT_TRUE(document);
    const auto page = std::dynamic_pointer_cast<ZVPage>(document->pageAtIndex(0));
    ASSERT_TRUE(page);
    // Hidden annotations are listed too, which the lookup by position in nameOf depends on.
    ASSERT_EQ(page->annotations().size(), 11u);

    // Distances decide, not boxes. The point (203, 200) is about 2.1 from the diagonal and hits;
    // (280, 120) is about 113 away and misses. The circle has its centre at (150, 450) and radius
    // 50, so (103, 497), about 66 away, is outside. The point (95, 595) is inside the hidden
    // square, which starts at 90, but not in the visible one, which starts at 100.
    const struct {
        const char* name;
        QPointF point;
        const char* hit;
    } cases[] = {
        {"on the diagonal line", {200, 200}, "line"},
        {"beside the line, within its reach", {203, 200}, "line"},
        {"in the line's box, off the line", {280, 120}, "nothing"},
        {"in the line's box, other corner", {120, 280}, "nothing"},
        {"on the ink stroke", {450, 450}, "ink"},
        {"in the ink's box, off the stroke", {490, 410}, "nothing"},
        {"in the circle", {150, 450}, "circle"},
        {"in the circle's box, outside the ellipse", {103, 497}, "nothing"},
        {"in the square, under a hidden square", {150, 650}, "square"},
        {"on the hidden square's margin", {95, 595}, "nothing"},
        {"in the highlight", {350, 610}, "markup"},
        {"on the note", {460, 660}, "note"},
        {"in the free text", {300, 720}, "freetext"},
        {"in a square hidden by its flags", {500, 230}, "nothing"},
        {"in a square not for viewing", {500, 310}, "nothing"},
        {"in a square with the print flag", {500, 60}, "printed"},
        {"on the empty page", {40, 40}, "nothing"},
    };
    // As the page draws them, and as the overlay draws them (hidden from page renders).
    for (const bool onOverlay : {false, true}) {
        SCOPED_TRACE(onOverlay ? "drawn on the overlay" : "drawn by the page");
        // The first pass turns display on for all of them, and those hidden by the file's flags
        // must still not be hit. The second turns it off, and the answers must stay the same.
        for (const auto& annotation : page->annotations())
            annotation->setShouldDisplay(!onOverlay);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(nameOf(page->annotationAtPoint(c.point), page).toStdString(), std::string(c.hit));
        }
    }
    document->setDelegate(nullptr);
}

} // namespace
