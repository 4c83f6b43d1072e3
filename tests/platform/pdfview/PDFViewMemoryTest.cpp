// What a view keeps for the pages of a long document: it must grow with the pages drawn, not
// with those laid out.

#include "ViewFixture.h"

#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include <QTest>

#include <malloc.h>

namespace pdfviewtest {
namespace {

class PDFViewMemory : public ViewFixture {};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

TEST_F(PDFViewMemory, LayingOutALongDocumentKeepsLittlePerPage)
{
    constexpr int kPages = 6000;
    document = open(std::vector<Page>(kPages));
    ASSERT_TRUE(document);
    // The pages are made and read first, so what is counted is the view's own.
    for (int i = 0; i < kPages; ++i)
        ASSERT_TRUE(document->pageAtIndex(i)) << i;
    for (int i = 0; i < kPages; ++i)
        document->pageAtIndex(i)->displaySize(kPDFDisplayBoxCropBox);

    const size_t before = heapInUse();
    view->setDocument(document);
    view->completeLayout();
    ASSERT_FALSE(view->isLayoutProvisional());
    const double perPage = (double(heapInUse()) - double(before)) / kPages;
    // Each page's slot, size and place in the layout; nothing for tiles of pages never drawn.
    EXPECT_LT(perPage, 120) << "bytes kept per page laid out";
}

// Laying out a long document reads every page's size, but what MuPDF keeps parsed of it
// afterwards is the pages drawn, not every page laid out.
TEST_F(PDFViewMemory, ALongDocumentLaidOutKeepsOnlyThePagesDrawnParsed)
{
    show(std::vector<Page>(3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLayoutProvisional(); }, 60000));
    view->waitForRendering();
    ASSERT_TRUE(view->isSharp());
    const zvmu::DocCorePtr core = document->privateData()->core;
    std::lock_guard lock(core->mutex);
    EXPECT_LT(zvmu::parsedPageObjects(zvmu::ctx(), core->doc), 10) << "page dictionaries kept parsed";
}

TEST_F(PDFViewMemory, OnlyPagesDrawnHaveTileSerialsAndKeepThemWhilePagesMove)
{
    constexpr int kPages = 400;
    show(std::vector<Page>(kPages));
    view->completeLayout();
    view->waitForRendering();
    ASSERT_TRUE(view->isSharp());
    const int drawn = view->pagesWithTileSerials();
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 10) << "only the pages on screen were drawn";

    const auto first = document->pageAtIndex(0);
    const quint64 serial = view->tileSerialForPage(first.get());
    EXPECT_NE(serial, 0u);
    const auto far = document->pageAtIndex(300);
    view->goToPage(far);
    view->waitForRendering();
    ASSERT_TRUE(view->isSharp());
    EXPECT_NE(view->tileSerialForPage(far.get()), 0u);
    EXPECT_NE(view->tileSerialForPage(far.get()), serial);

    // A page inserted before them moves every page on: each keeps its serial, and so its tiles.
    auto other = open({Page()});
    ASSERT_TRUE(other);
    ASSERT_TRUE(document->insertPage(other->pageAtIndex(0), 0));
    EXPECT_EQ(view->tileSerialForPage(first.get()), serial);
    EXPECT_EQ(view->pageRectInView(far.get()), view->pageRectInView(document->pageAtIndex(301).get()));
    EXPECT_EQ(view->currentPage(), far) << "the reader's place is kept";

    // A page that left the document has none, and one back in it gets a new one: its old tiles
    // were let go with it.
    ASSERT_TRUE(document->removePageAtIndex(1));
    EXPECT_EQ(view->tileSerialForPage(first.get()), 0u);
    ASSERT_TRUE(document->insertPage(first, 0));
    const quint64 again = view->tileSerialForPage(first.get());
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, serial);
    EXPECT_EQ(view->tileSerialForPage(far.get()), view->tileSerialForPage(document->pageAtIndex(301).get()));
    EXPECT_EQ(view->pageRectInView(first.get()).size(), QSizeF(612, 792));
}

} // namespace
} // namespace pdfviewtest
