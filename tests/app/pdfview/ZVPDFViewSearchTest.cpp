// The searcher on the application view, searching real files as a tab does.
#include "pdfview/ZVPDFView.h"

#include "SearchTestSupport.h"
#include "ZVPDFViewTestSupport.h"

#include "document/PDFSavingService.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/PDFViewSearcher.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace pdfviewapptest;
using namespace zvpdfviewtest;

namespace {

// Wires a searcher to a query source and a view, as a tab would, with awakeFromNib called once
// both are set. Tests then only change the query string and watch the notifications sent for the
// view.
class ZVPDFViewSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDFSavingService::shared();
        ASSERT_TRUE(dir.isValid());
        // The window is the parent and deletes the view, so the fixture holds a plain pointer.
        view = new ZVPDFView(&window);
        view->resize(600, 700);
        searcher.setContents(&contents);
        searcher.setPdfView(view);
        searcher.awakeFromNib();
    }

    // A copy of a corpus file, loaded into the view.
    bool load(const QString& corpusName)
    {
        const QString source = zvtest::corpusPath(corpusName);
        const QString copy = dir.filePath(corpusName);
        // A file is copied once per test directory and reused on a second load. An empty result
        // from copyFixture means that the copy failed.
        if (!QFile::exists(copy) && zvtest::copyFixture(source, copy).isEmpty())
            return false;
        view->loadDocument(QUrl::fromLocalFile(copy));
        drainEvents();
        return view->zvDocument() != nullptr;
    }

    // Members are destroyed in reverse order: the searcher goes first, then the query source, then
    // the window with the view, and the directory holding the loaded file last.
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/search-view-XXXXXX"};
    QWidget window;
    ZVPDFView* view = nullptr;
    QueryContents contents;
    PDFViewSearcher searcher;
};

TEST_F(ZVPDFViewSearchTest, MatchesOfARealFileAreGroupedByPageAndAnnouncedInBatches)
{
    ASSERT_TRUE(load("pdfjs-tracemonkey.pdf"));
    // A direct search of the document gives the reference list. More than 60 matches plus at least
    // one page row make 62 rows or more, which cannot fit into a single batch of at most 31.
    const auto expected = view->document()->findString("trace");
    ASSERT_GT(expected.size(), 60u) << "enough matches for several batches";

    // Created before the query is set, so that it also records the begin notification.
    SearchLog log(view);
    contents.setQueryString("trace");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.ended(); }, 30000));

    // Rows: each page with matches heads its matches once, pages in order, each match on the
    // page of its group.
    ASSERT_TRUE(searcher.matchedItems());
    const auto& rows = *searcher.matchedItems();
    EXPECT_EQ(searcher.realMatchedCount(), int(expected.size()));
    int group = -1;
    size_t match = 0;
    for (const auto& row : rows) {
        // Both sides are booleans, so this demands exactly one of the two: a row is either a page
        // heading or a match.
        ASSERT_NE(row.page != nullptr, row.selection.has_value());
        if (row.page) {
            EXPECT_GT(row.page->pageIndex(), group) << "groups in page order, one per page";
            group = row.page->pageIndex();
            continue;
        }
        ASSERT_LT(match, expected.size());
        EXPECT_EQ(*row.selection, expected[match]);
        EXPECT_EQ(row.selection->pages().front()->pageIndex(), group);
        EXPECT_EQ(row.selection->string().toLower(), "trace");
        ++match;
    }
    EXPECT_EQ(match, expected.size());

    // Batches: begin, then batches covering the rows exactly once in order, 30 or 31 rows each
    // but the last, then the end.
    ASSERT_GE(log.entries.size(), 3u);
    EXPECT_EQ(log.entries.front().name, PDFViewSearchDidBeginNotification);
    EXPECT_EQ(log.entries.back().name, PDFViewSearchDidEndNotification);
    int next = 0;
    const int batches = log.count(PDFViewSearchDidFindMatchesNotification);
    EXPECT_GE(batches, 2);
    int seen = 0;
    for (const auto& entry : log.entries) {
        if (entry.name != PDFViewSearchDidFindMatchesNotification)
            continue;
        ++seen;
        ASSERT_TRUE(entry.range);
        // Ranges are half open: end is the first row not included, so it must equal the first of
        // the next batch. A gap or an overlap fails here, and the check after the loop catches
        // rows missing at the end.
        EXPECT_EQ(entry.range->first, next);
        const int size = entry.range->end - entry.range->first;
        if (seen < batches) {
            EXPECT_GE(size, 30);
            EXPECT_LE(size, 31);
        } else {
            EXPECT_GT(size, 0);
        }
        next = entry.range->end;
    }
    EXPECT_EQ(next, int(rows.size()));
    EXPECT_EQ(log.count(PDFViewSearchDidCancelNotification), 0);
}

TEST_F(ZVPDFViewSearchTest, ANewQueryCancelsTheRunningSearch)
{
    ASSERT_TRUE(load("pdfjs-tracemonkey.pdf"));
    SearchLog log(view);
    // The new query comes while the first one's results stream in (on the turn after its
    // first batch; thousands of matches are still to come).
    bool wasSearching = false;
    bool rowsRemained = true;
    int cancelsAtChange = -1;
    int beginsAtChange = -1;
    auto firstBatch = NotificationCenter::defaultCenter().addObserver(
        PDFViewSearchDidFindMatchesNotification, view, [&](const Notification&) {
            if (beginsAtChange >= 0 || log.count(PDFViewSearchDidFindMatchesNotification) != 1)
                return;
            // Works as a latch: leaving -1 at once keeps later batches from posting a second
            // change. The queued call then replaces the 0 with the real count.
            beginsAtChange = 0;
            // Queued, so the query changes after the notification has been delivered and not in
            // the middle of the searcher's own announcement.
            QMetaObject::invokeMethod(
                &contents,
                [&] {
                    wasSearching = searcher.isSearching();
                    contents.setQueryString("dynamic");
                    rowsRemained = searcher.matchedItems().has_value();
                    cancelsAtChange = log.count(PDFViewSearchDidCancelNotification);
                    beginsAtChange = log.count(PDFViewSearchDidBeginNotification);
                },
                Qt::QueuedConnection);
        });
    contents.setQueryString("e");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.ended(); }, 30000));
    // Leaves time for a stray end notification from the cancelled search, which the count below
    // would reveal.
    QTest::qWait(50);
    ASSERT_TRUE(wasSearching) << "the first query had ended before the second came";
    // At once: the old rows were gone and the change announced.
    EXPECT_FALSE(rowsRemained);
    EXPECT_EQ(cancelsAtChange, 1);
    // One begin for "e" and one for "dynamic": the second search is announced before
    // setQueryString returns.
    EXPECT_EQ(beginsAtChange, 2);
    EXPECT_EQ(log.count(PDFViewSearchDidEndNotification), 1) << "the cancelled search never ends";

    ASSERT_TRUE(searcher.matchedItems());
    const auto expected = view->document()->findString("dynamic");
    EXPECT_EQ(searcher.realMatchedCount(), int(expected.size()));
    for (const auto& row : *searcher.matchedItems()) {
        if (row.selection) {
            EXPECT_EQ(row.selection->string().toLower(), "dynamic");
        }
    }

    // Clearing the query ends the search and empties the list.
    contents.setQueryString(QString());
    EXPECT_FALSE(searcher.matchedItems());
    // One cancel came from the changed query and one from clearing it, although the second search
    // had already ended.
    EXPECT_EQ(log.count(PDFViewSearchDidCancelNotification), 2);
}

TEST_F(ZVPDFViewSearchTest, LoadingAnotherFileResetsTheSearch)
{
    ASSERT_TRUE(load("pdfjs-tracemonkey.pdf"));
    SearchLog log(view);
    contents.setQueryString("trace");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.ended(); }, 30000));
    // A row other than -1, so that the reset after loading can be seen.
    searcher.setLastSelectedRow(3);

    ASSERT_TRUE(load("pdfjs-extract_link.pdf"));
    EXPECT_FALSE(searcher.matchedItems());
    EXPECT_EQ(searcher.lastSelectedRow(), -1);
    EXPECT_EQ(log.count(PDFViewSearchDidCancelNotification), 1);

    // The new file is searched from then on.
    contents.setQueryString("hello");
    // The log still holds the end of the first search, so ended() would not wait for this one; the
    // second end is awaited by count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(PDFViewSearchDidEndNotification) == 2; }, 30000));
    ASSERT_TRUE(searcher.matchedItems());
    EXPECT_EQ(searcher.realMatchedCount(), int(view->document()->findString("hello").size()));
    // Without this, two empty results would also satisfy the comparison above.
    EXPECT_GT(searcher.realMatchedCount(), 0);
}

} // namespace
