#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include <QObject>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

#include <malloc.h>
#include <sys/resource.h>

using pdftest::openFixture;

TEST(PDFPageLinks, InternalAndWebLinksInPageSpace)
{
    auto doc = openFixture("links.pdf");
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    const auto links = page->links();
    ASSERT_EQ(links.size(), 2u);

    PDFLink link;
    ASSERT_TRUE(page->linkAtPoint(QPointF(100, 705), &link));
    EXPECT_NEAR(link.bounds.x(), 70, 0.5);
    EXPECT_NEAR(link.bounds.y(), 695, 0.5);
    auto go = std::dynamic_pointer_cast<PDFActionGoTo>(link.action);
    ASSERT_TRUE(go && go->destination());
    EXPECT_EQ(go->destination()->page(), doc->pageAtIndex(1));
    EXPECT_NEAR(go->destination()->point().y(), 420, 0.5);

    ASSERT_TRUE(page->linkAtPoint(QPointF(100, 600), &link));
    auto web = std::dynamic_pointer_cast<PDFActionURL>(link.action);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), QUrl("https://example.org/"));
    EXPECT_FALSE(page->linkAtPoint(QPointF(400, 400), &link));
    EXPECT_TRUE(doc->pageAtIndex(1)->links().empty());
}

// Reading a page's links takes memory for the links it has. A table for the most links a page may
// have (2,000 of 2 KB each) was cleared before every first read of a page's links, and on a
// virtual machine the 1,000 fresh pages of memory it touched took 25-50 ms of the first mouse
// move over each page.
TEST(PDFPageLinks, ReadingThemTouchesMemoryForTheLinksThereAre)
{
    auto doc = openFixture("links.pdf");
    ASSERT_TRUE(doc);
    for (int index : {0, 1}) {
        const auto page = doc->pageAtIndex(index);
        // Memory freed earlier goes back to the system, as in a process that has not read links yet.
        malloc_trim(0);
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const auto links = page->links();
        getrusage(RUSAGE_THREAD, &after);
        EXPECT_EQ(links.size(), index == 0 ? 2u : 0u);
        // Pages of 4 KB made present for this thread: a handful here (a sanitizer's shadow of a
        // large block may add a hundred or more), over 1,000 for the cleared table.
        EXPECT_LT(after.ru_minflt - before.ru_minflt, 300) << index;
    }
}

TEST(PDFPageLinks, GoToInAnotherFileKeepsItsPathAsTheFileGivesIt)
{
    struct Row {
        QByteArray fileSpec;
        QUrl url;
    };
    QUrl relative, withSpaces;
    relative.setPath("../other files/b.pdf");
    withSpaces.setPath("a #1 100%.pdf");
    const Row rows[] = {
        {"(/srv/docs/a.pdf)", QUrl::fromLocalFile("/srv/docs/a.pdf")},
        {"(../other files/b.pdf)", relative},
        {"<< /Type /Filespec /F (a #1 100%.pdf) >>", withSpaces},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileSpec.toStdString());
        const auto doc = PDFDocument::documentWithData(zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Link /Rect [72 72 200 100] /A << /S /GoToR /F " + row.fileSpec
                + " /D [4 /Fit] >> >>",
        }));
        ASSERT_TRUE(doc);
        const auto links = doc->pageAtIndex(0)->links();
        ASSERT_EQ(links.size(), 1u);
        const auto remote = std::dynamic_pointer_cast<PDFActionRemoteGoTo>(links[0].action);
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->url(), row.url);
        EXPECT_EQ(remote->url().isRelative(), !row.url.isLocalFile());
        EXPECT_EQ(remote->pageIndex(), 4);
    }
}

TEST(PDFPageLinks, DestinationsCompareInReadingOrder)
{
    auto doc = openFixture("text.pdf");
    PDFDestination top(doc->pageAtIndex(0), QPointF(0, 700));
    PDFDestination lower(doc->pageAtIndex(0), QPointF(0, 100));
    PDFDestination next(doc->pageAtIndex(1), QPointF(0, 700));
    EXPECT_EQ(top.compare(lower), -1);
    EXPECT_EQ(lower.compare(top), 1);
    EXPECT_EQ(next.compare(lower), 1);
    EXPECT_EQ(top.compare(top), 0);
}

// A page that inherits its rotation and MediaBox from an intermediate node keeps them after it
// moves in the page tree and after writing.
TEST(PDFPageLinks, InheritedAttributesSurviveMovesAndWriting)
{
    auto doc = openFixture("rotated.pdf");
    auto inherited = doc->pageAtIndex(6);
    ASSERT_EQ(inherited->rotation(), 90);
    doc->exchangePageAtIndex(6, 0);
    EXPECT_EQ(doc->pageAtIndex(0)->rotation(), 90);
    EXPECT_EQ(doc->pageAtIndex(0)->boundsForBox(kPDFDisplayBoxMediaBox), QRectF(0, 0, 300, 500));
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("moved.pdf");
    ASSERT_TRUE(doc->writeToFile(path));
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    auto back = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pageAtIndex(0)->rotation(), 90);
    EXPECT_EQ(back->pageAtIndex(0)->boundsForBox(kPDFDisplayBoxMediaBox), QRectF(0, 0, 300, 500));
    EXPECT_EQ(back->pageAtIndex(6)->string(), "Rotate 0");
}

TEST(PDFPageLinks, ThumbnailsFitTheRequestedSize)
{
    auto doc = openFixture("boxes.pdf");
    auto page = doc->pageAtIndex(1); // rotated 90: wider than tall
    const QImage thumb = page->thumbnailOfSize(QSize(128, 128), kPDFDisplayBoxCropBox);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.width(), 128);
    EXPECT_LT(thumb.height(), 128);
    EXPECT_TRUE(page->thumbnailOfSize(QSize(0, 10), kPDFDisplayBoxCropBox).isNull());
    EXPECT_FALSE(page->dataRepresentation().isEmpty());
    auto single = PDFDocument::documentWithData(page->dataRepresentation());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->pageCount(), 1);
    EXPECT_EQ(single->pageAtIndex(0)->rotation(), 90);
}

TEST(PDFPageLinks, DrawWithBoxPaintsAtThePainterScale)
{
    auto doc = openFixture("text.pdf");
    auto page = doc->pageAtIndex(0);
    QImage canvas(306, 396, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::blue);
    QPainter painter(&canvas);
    painter.scale(0.5, 0.5);
    page->drawWithBox(kPDFDisplayBoxCropBox, &painter);
    painter.end();
    EXPECT_EQ(canvas, page->imageForBox(kPDFDisplayBoxCropBox, 0.5).convertToFormat(canvas.format()));
}

// Links name their targets as the outline does: by a name or a string, in the catalog's /Dests or
// in the /Dests name tree, whichever the file uses.
TEST(PDFPageLinks, NamedDestinationsLeadToTheirPages)
{
    auto doc = openFixture("outline-targets.pdf");
    ASSERT_TRUE(doc);
    const auto page = doc->pageAtIndex(0);
    EXPECT_EQ(page->links().size(), 4u);
    // Where on the page: the tree's entry for sec.4 names a point, the others fit the page.
    const qreal fit = kPDFDestinationUnspecifiedValue;
    const struct {
        const char* how;
        qreal y;
        int page;
        QPointF point;
    } cases[] = {{"a name in the tree", 510, 3, {0, 600}},
                 {"a go-to action with a string", 410, 2, {fit, fit}},
                 {"a string", 310, 5, {fit, fit}},
                 {"a name in the catalog", 210, 4, {fit, fit}}};
    for (const auto& c : cases) {
        PDFLink link;
        ASSERT_TRUE(page->linkAtPoint(QPointF(100, c.y), &link)) << c.how;
        const auto go = std::dynamic_pointer_cast<PDFActionGoTo>(link.action);
        ASSERT_TRUE(go && go->destination()) << c.how;
        EXPECT_EQ(doc->indexForPage(go->destination()->page()), c.page) << c.how;
        if (c.point.x() != fit || c.point.y() != fit) {
            EXPECT_NEAR(go->destination()->point().x(), c.point.x(), 0.5) << c.how;
            EXPECT_NEAR(go->destination()->point().y(), c.point.y(), 0.5) << c.how;
        }
    }
}

namespace {

// How many page dictionaries MuPDF still holds parsed once those held by nothing but its table
// were let go, as a reader lets them go after reading every page's place.
int pagesHeldAfterLettingGo(const PDFDocument& document)
{
    const zvmu::DocCorePtr core = document.privateData()->core;
    std::lock_guard lock(core->mutex);
    zvmu::releaseParsedPages(zvmu::ctx(), core->doc);
    return zvmu::parsedPageObjects(zvmu::ctx(), core->doc);
}

} // namespace

// Once a reader has read where every page is (the page maps built), links still lead to their
// pages, and resolving them leaves no reference to the pages they lead to behind: MuPDF's own
// resolution keeps one then, which would hold those pages' dictionaries until the document closes
// and show as lost to the sanitizers.
TEST(PDFPageLinks, LinksReadAfterThePagesWereReadAheadLeadToTheirPagesAndHoldNothing)
{
    auto doc = PDFDocument::documentWithFile(zvtest::corpusPath("pdfjs-bug1997343.pdf"));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(pdftest::readAhead(*doc));

    int internal = 0;
    for (int index = 0; index < doc->pageCount(); ++index) {
        for (const PDFLink& link : doc->pageAtIndex(index)->links()) {
            const auto go = std::dynamic_pointer_cast<PDFActionGoTo>(link.action);
            if (!go)
                continue;
            ASSERT_TRUE(go->destination() && go->destination()->page());
            ++internal;
        }
    }
    EXPECT_EQ(internal, 13);
    EXPECT_EQ(pagesHeldAfterLettingGo(*doc), 0);
}
