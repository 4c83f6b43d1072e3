/*
 * Checks how the searcher turns a document's matches into rows, one for each page with matches
 * followed by its matches, and how it announces them. A test shows a document in the view, starts
 * a SearchLog, and sets the query on the contents, which starts the search. The log records the
 * begin, find, end and cancel notifications, and has to exist before the query is set or it would
 * miss the beginning. The rows, counts and order of notifications are then compared, also when the
 * query, document or view changes on the way.
 */
#include "PDFViewTestFiles.h"
#include "SearchTestSupport.h"
#include "TestSupport.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFView.h"
#include "pdfview/PDFViewSearcher.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

using namespace pdfviewapptest;

namespace {

// Wires one searcher to a view and a source of queries, and writes small PDFs with known text for
// it to search.
class PDFViewSearcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::make_unique<QTemporaryDir>(zvtest::xattrCapableTempRoot() + "/searcher-XXXXXX");
        ASSERT_TRUE(dir->isValid());
        view.resize(600, 500);
        // Contents and view are both set before awakeFromNib; a searcher made by hand in a test
        // follows the same order.
        searcher.setContents(&contents);
        searcher.setPdfView(&view);
        searcher.awakeFromNib();
    }

    void show(const std::shared_ptr<PDFDocument>& document)
    {
        ASSERT_TRUE(document);
        view.setDocument(document);
    }

    std::shared_ptr<ZVDocument> open(const std::vector<TextPage>& pages)
    {
        // Numbers the files through the whole run, so two documents open in one test never share a
        // path.
        static int serial = 0;
        const QString path = writeTextPDF(dir->filePath(QStringLiteral("f%1.pdf").arg(serial++)), pages);
        return openDocument(path, &delegate);
    }

    void waitForEnd(const SearchLog& log)
    {
        // On a timeout the assertion leaves only this helper; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.ended(); }, 30000));
    }

    // Page indexes of the rows, with -1 for a match row (checked to hold a selection).
    std::vector<int> rowShape() const
    {
        std::vector<int> shape;
        // The rows must exist: matchedItems() is null when nothing was found, so callers check it
        // or expect matches.
        for (const auto& row : *searcher.matchedItems()) {
            // Exactly one of page and selection is set in a row; both or neither fails.
            EXPECT_NE(row.page != nullptr, row.selection.has_value());
            shape.push_back(row.page ? row.page->pageIndex() : -1);
        }
        return shape;
    }

    // Members are destroyed in reverse order, so the searcher goes first, while the view and
    // contents it was given still exist.
    std::unique_ptr<QTemporaryDir> dir;
    PlainDelegate delegate;
    QueryContents contents;
    PDFView view;
    PDFViewSearcher searcher;
};

TEST_F(PDFViewSearcherTest, MatchesAreGroupedUnderTheirPage)
{
    // Page 0 has two matches, differing in case, page 1 none and page 2 one. That makes five rows,
    // 0, -1, -1, 2, -1, with no row for page 1, while the match count stays 3 because page rows
    // are not matches.
    show(open({{{"a needle and a NEEDLE"}}, {{"nothing here"}}, {{"last needle"}}}));
    SearchLog log(&view);
    contents.setQueryString("needle");
    waitForEnd(log);

    ASSERT_TRUE(searcher.matchedItems());
    EXPECT_EQ(rowShape(), (std::vector<int>{0, -1, -1, 2, -1}));
    EXPECT_EQ(searcher.realMatchedCount(), 3);
    for (const auto& row : *searcher.matchedItems()) {
        if (row.selection) {
            EXPECT_EQ(row.selection->string().toLower(), "needle");
        }
    }
    // Five rows are too few to fill a batch, so they go out together just before the end, as the
    // half-open range 0 to 5.
    EXPECT_EQ(log.names(), (QStringList{PDFViewSearchDidBeginNotification, PDFViewSearchDidFindMatchesNotification,
                                        PDFViewSearchDidEndNotification}));
    ASSERT_TRUE(log.entries[1].range);
    EXPECT_EQ(log.entries[1].range->first, 0);
    EXPECT_EQ(log.entries[1].range->end, 5);
    EXPECT_FALSE(searcher.isSearching());
}

// The batch goes out at the first match after which 30 or more rows are pending.
TEST_F(PDFViewSearcherTest, RowsAreAnnouncedInBatches)
{
    // Each batch is a half-open range of rows, page rows included, so 28 matches on one page fill
    // rows 0 to 29.
    struct Case {
        int matchesOnFirstPage;
        int matchesOnSecondPage;
        std::vector<std::pair<int, int>> batches;
    };
    // With 28 and 5, the first page leaves 29 rows pending. The second page's own row makes 30,
    // but the check comes at a match, so the batch goes out with 31 and the other four matches
    // follow as 31 to 35. With 70 there are 71 rows: 30, 30 and a rest of 11.
    const std::vector<Case> cases = {
        {28, 0, {{0, 29}}},           // below a batch: all at the end
        {29, 0, {{0, 30}}},           // exactly a batch, at the 29th match; nothing left
        {29, 3, {{0, 30}, {30, 34}}}, // a batch, then the rest at the end
        {28, 5, {{0, 31}, {31, 35}}}, // the second page's group row makes a batch of 31
        {70, 0, {{0, 30}, {30, 60}, {60, 71}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.matchesOnFirstPage << "+" << c.matchesOnSecondPage);
        // Both pages exist in each case; one left without lines adds no row.
        std::vector<TextPage> pages(2, TextPage{{}, QSizeF(612, 1200)}); // room for 70 lines
        for (int i = 0; i < c.matchesOnFirstPage; ++i)
            pages[0].lines << QStringLiteral("word%1 needle").arg(i);
        for (int i = 0; i < c.matchesOnSecondPage; ++i)
            pages[1].lines << QStringLiteral("needle");
        show(open(pages));
        SearchLog log(&view);
        contents.setQueryString("needle");
        waitForEnd(log);

        std::vector<std::pair<int, int>> batches;
        for (const auto& entry : log.entries)
            if (entry.name == PDFViewSearchDidFindMatchesNotification) {
                ASSERT_TRUE(entry.range);
                batches.emplace_back(entry.range->first, entry.range->end);
            }
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(log.names().last(), PDFViewSearchDidEndNotification);
        EXPECT_EQ(searcher.realMatchedCount(), c.matchesOnFirstPage + c.matchesOnSecondPage);
        // The ranges start at 0, so the end of the last one is also the number of rows.
        EXPECT_EQ(int(searcher.matchedItems()->size()), c.batches.back().second);
        EXPECT_EQ(searcher.pendingMatchCount(), 0);
    }
}

// A real paper: the rows agree with the blocking find, page by page.
TEST_F(PDFViewSearcherTest, CorpusSearchAgreesWithTheBlockingFind)
{
    const QString path = zvtest::corpusPath("pdfjs-tracemonkey.pdf");
    auto document = openDocument(path, &delegate);
    show(document);
    SearchLog log(&view);
    contents.setQueryString("trace");
    waitForEnd(log);

    std::vector<int> expected;
    int lastPage = -1;
    const auto found = document->findString("trace");
    // More than 60 matches make at least 62 rows, too many for one batch, so the check of the
    // ranges below has several to join.
    ASSERT_GT(found.size(), 60u);
    for (const auto& selection : found) {
        // A match running over a page break belongs to the page it starts on.
        const int page = selection.pages().front()->pageIndex();
        // Relies on the matches coming in page order. Matches on pages 0, 0 and 3 give 0, -1, -1,
        // 3, -1; starting from -1 makes the first match open a group as well.
        if (page != lastPage)
            expected.push_back(page);
        lastPage = page;
        expected.push_back(-1);
    }
    EXPECT_EQ(rowShape(), expected);
    EXPECT_EQ(searcher.realMatchedCount(), int(found.size()));

    // The batches cover the rows exactly once, in order.
    int next = 0;
    for (const auto& entry : log.entries)
        if (entry.range) {
            EXPECT_EQ(entry.range->first, next);
            EXPECT_GT(entry.range->end, entry.range->first);
            next = entry.range->end;
        }
    EXPECT_EQ(next, int(expected.size()));
}

// The query changes while the first batch is being announced, so the old search still has
// matches to deliver: none of them may arrive after the change.
TEST_F(PDFViewSearcherTest, ANewQueryCancelsTheRunningSearchAtOnce)
{
    // Each page gives four rows for "alpha". Seven pages make 28, and the eighth page's row and
    // first match make 30, so the first batch goes out at match 22 of 1200 and the rest is still
    // to come.
    std::vector<TextPage> pages(400);
    for (auto& page : pages)
        page.lines << "alpha alpha alpha"
                   << "beta";
    show(open(pages));
    SearchLog log(&view);
    bool changed = false;
    auto token = NotificationCenter::defaultCenter().addObserver(PDFViewSearchDidFindMatchesNotification, &view,
                                                                 [&](const Notification&) {
                                                                     // The batches of the second search arrive here too;
                                                                     // the exchange lets only the first one change the
                                                                     // query.
                                                                     if (!std::exchange(changed, true))
                                                                         contents.setQueryString("beta");
                                                                 });
    contents.setQueryString("alpha");
    waitForEnd(log);
    ASSERT_TRUE(changed);

    EXPECT_EQ(log.names().mid(0, 4),
              (QStringList{PDFViewSearchDidBeginNotification, PDFViewSearchDidFindMatchesNotification,
                           PDFViewSearchDidCancelNotification, PDFViewSearchDidBeginNotification}));
    // Leaves time for a late end of the first search to show up in the log.
    QTest::qWait(20);
    EXPECT_EQ(log.count(PDFViewSearchDidEndNotification), 1) << "the cancelled search must not report its end";
    // One "beta" on each of 400 pages; any "alpha" kept from the first search would raise the
    // count.
    EXPECT_EQ(searcher.realMatchedCount(), 400);
    for (const auto& row : *searcher.matchedItems()) {
        if (row.selection) {
            EXPECT_EQ(row.selection->string(), "beta");
        }
    }
}

TEST_F(PDFViewSearcherTest, QueriesThatStartNoSearch)
{
    auto document = open({{{"some text"}}});
    show(document);

    {
        SCOPED_TRACE("clearing the query during a search");
        // Each page adds two rows, so the first batch goes out at page 15 and 25 pages remain when
        // the query is cleared.
        auto longer = open(std::vector<TextPage>(40, TextPage{{"text"}}));
        show(longer);
        SearchLog log(&view);
        auto token = NotificationCenter::defaultCenter().addObserver(PDFViewSearchDidFindMatchesNotification, &view,
                                                                     [&](const Notification&) {
                                                                         // Set to a real row first, so that the -1 expected
                                                                         // below proves a reset.
                                                                         searcher.setLastSelectedRow(0);
                                                                         contents.setQueryString(QString());
                                                                     });
        contents.setQueryString("text");
        // Waits for the cancel, since a cleared search must never report an end. The document's
        // own find has to stop as well, not just be ignored.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(PDFViewSearchDidCancelNotification) > 0; }, 30000));
        EXPECT_FALSE(searcher.matchedItems());
        EXPECT_EQ(searcher.lastSelectedRow(), -1);
        QTest::qWait(50);
        EXPECT_FALSE(log.ended());
        EXPECT_FALSE(longer->isFinding());
        show(document);
    }
    {
        SCOPED_TRACE("a query found nowhere");
        SearchLog log(&view);
        contents.setQueryString("zzqqxx");
        waitForEnd(log);
        EXPECT_EQ(log.names(), (QStringList{PDFViewSearchDidBeginNotification, PDFViewSearchDidEndNotification}));
        // No matches leave the rows null, not an empty list, and no find notification is posted.
        EXPECT_FALSE(searcher.matchedItems());
    }
    {
        SCOPED_TRACE("an empty query");
        SearchLog log(&view);
        contents.setQueryString("");
        QTest::qWait(20);
        EXPECT_TRUE(log.entries.empty());
    }
    {
        SCOPED_TRACE("a document that is not the application's");
        // The same file, opened as a plain PDFDocument. It does contain "text", so the silence
        // comes from the kind of document and not from a lack of matches.
        auto plain = PDFDocument::documentWithFile(document->fileURL().toLocalFile());
        show(plain);
        SearchLog log(&view);
        contents.setQueryString("text");
        QTest::qWait(20);
        EXPECT_TRUE(log.entries.empty());
        EXPECT_FALSE(plain->isFinding());
    }
}

TEST_F(PDFViewSearcherTest, AnotherDocumentResetsAndOldDocumentsAreIgnored)
{
    auto first = open({{{"needle"}}});
    show(first);
    SearchLog log(&view);
    contents.setQueryString("needle");
    waitForEnd(log);
    // Row 1 is the match under its page row; selecting it makes the reset visible.
    searcher.setLastSelectedRow(1);

    auto second = open({{{"needle needle"}}});
    show(second);
    EXPECT_FALSE(searcher.matchedItems());
    EXPECT_EQ(searcher.lastSelectedRow(), -1);
    // The cancel is posted on a change of document even though the search had already ended.
    EXPECT_EQ(log.names().last(), PDFViewSearchDidCancelNotification);

    // The first document searching on its own reaches the searcher no more.
    log.entries.clear();
    first->beginFindString("needle");
    // Asks the document itself, because the log is expected to stay empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isFinding(); }, 30000));
    QTest::qWait(20);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(searcher.matchedItems());

    // Showing the first document again counts each of its matches once.
    show(first);
    contents.setQueryString("needle");
    waitForEnd(log);
    // A second subscription to the first document would count its single match twice.
    EXPECT_EQ(searcher.realMatchedCount(), 1);
}

TEST_F(PDFViewSearcherTest, AViewThatWentAwayStopsNothing)
{
    auto view2 = std::make_unique<PDFView>();
    PDFViewSearcher orphan;
    orphan.setContents(&contents);
    orphan.setPdfView(view2.get());
    orphan.awakeFromNib();
    view2->setDocument(open({{{"needle"}}}));
    // The view goes before the query changes, so the searcher has to notice that its view is gone
    // rather than use the old pointer. The contents are shared with the fixture's own searcher,
    // whose view has no document here.
    view2.reset();
    contents.setQueryString("needle");
    EXPECT_FALSE(orphan.matchedItems());
    EXPECT_FALSE(orphan.isSearching());
}

} // namespace
