#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "controls/ZVTableView.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/PDFViewSearcher.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFSearchResultsModel.h"
#include "sidebar/PDFSearchSidebarCellView.h"
#include "sidebar/PDFSearchSidebarContainer.h"
#include "sidebar/PDFSearchSidebarController.h"
#include "sidebar/PDFSearchSnippet.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSplitter>
#include <QTest>

namespace {

using sidebartest::SidebarTest;

// ---- Snippets from the texts of a match ---------------------------------------------------

TEST(PDFSearchSnippetTest, TheKeywordIsTheMatchItselfAndTrailingBlanksGo)
{
    struct Case {
        const char* what;
        QString keyword;
        QString leading; // the match grown at its start
        QString whole;   // the match grown at both ends
        QString text;
        qsizetype start;
        qsizetype length;
    };
    const Case cases[] = {
        {"match at the start of the document", "Alpha", "Alpha", "Alpha beta gamma", "Alpha beta gamma", 0, 5},
        {"match at the end, blanks and breaks after it", "gamma", "alpha beta gamma", "alpha beta gamma \n\r\n ",
         "alpha beta gamma", 11, 5},
        {"the word also in the context before the match", "tam", "TAM is a model; tam", "TAM is a model; tam was cited",
         "TAM is a model; tam was cited", 16, 3},
        {"context over several lines", "beta", "one line\nalpha beta", "one line\nalpha beta\ngamma\n",
         "one line\nalpha beta\ngamma", 15, 4},
        {"leading blanks stay", "x", "  x", "  x y", "  x y", 2, 1},
        {"a match that ends in blanks keeps what is left", "end  ", "the end  ", "the end  \n", "the end", 4, 3},
        {"texts that disagree: the first occurrence, whatever its case", "Beta", "zzz", "alpha BETA beta",
         "alpha BETA beta", 6, 4},
        {"a keyword not in the text", "delta", "zzz", "alpha beta", "alpha beta", -1, 0},
        {"nothing found", "", "", "", "", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PDFSearchSnippet snippet = PDFSearchSnippet::fromTexts(c.keyword, c.leading, c.whole);
        EXPECT_EQ(snippet.text, c.text);
        EXPECT_EQ(snippet.keywordStart, c.start);
        EXPECT_EQ(snippet.keywordLength, c.length);
    }
}

// ---- Snippets of matches found in real files ---------------------------------------------

class PDFSearchSidebarTest : public SidebarTest {
protected:
    PDFSearchSidebarController* controller() const
    {
        auto* container = contents->view()->findChild<PDFSearchSidebarContainer*>();
        return container ? container->controller() : nullptr;
    }
    ZVTableView* table() const { return controller()->tableView(); }
    PDFSearchResultsModel* model() const { return controller()->model(); }

    // Sets the tab's query and waits until the search has ended and the list shows it.
    void search(const QString& query)
    {
        contents->setQueryString(query);
        PDFViewSearcher* searcher = contents->primarySearcher();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !searcher->isSearching() && searcher->matchedItems()
                       && model()->rowCount() == int(searcher->matchedItems()->size())
                       && !controller()->title().endsWith(QStringLiteral("..."));
            },
            20000));
    }

    std::vector<PDFSearchSnippet> snippetsOfMatches() const
    {
        std::vector<PDFSearchSnippet> snippets;
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (!model()->isGroupRow(row))
                snippets.push_back(model()->snippetAt(row));
        }
        return snippets;
    }
};

TEST_F(PDFSearchSidebarTest, SnippetsOfRealMatchesMarkTheMatchInShortContext)
{
    struct Case {
        const char* file;
        QString query;
        // Whether the match starts or ends its snippet.
        bool atStart;
        bool atEnd;
    };
    // The ligature file's one line reads "abcdef", six ligatures, then "ghijklmno".
    const Case cases[] = {
        {"pdfjs-copy_paste_ligatures.pdf", "abc", true, false},
        {"pdfjs-copy_paste_ligatures.pdf", "mno", false, true},
        {"pdfjs-copy_paste_ligatures.pdf", "ghij", false, false},
        {"pdfjs-TAMReview.pdf", "TAM", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SCOPED_TRACE(c.query.toStdString());
        const QString path = zvtest::corpusPath(QString::fromLatin1(c.file));
        if (path.isEmpty())
            GTEST_SKIP() << "no corpus";
        if (contents) {
            contents->destroy(nullptr);
            contents.reset();
        }
        openTab(copyOf(path, QStringLiteral("snippet-%1.pdf").arg(c.query)));
        search(c.query);
        const std::vector<PDFSearchSnippet> snippets = snippetsOfMatches();
        ASSERT_FALSE(snippets.empty());
        for (const PDFSearchSnippet& snippet : snippets) {
            ASSERT_TRUE(snippet.hasKeyword()) << qPrintable(snippet.text);
            EXPECT_EQ(snippet.text.mid(snippet.keywordStart, snippet.keywordLength).compare(c.query, Qt::CaseInsensitive), 0)
                << qPrintable(snippet.text);
            // Fifty characters each side at most, with a line break where lines meet.
            EXPECT_LE(snippet.keywordStart, 50 + 4) << qPrintable(snippet.text);
            EXPECT_LE(snippet.text.size() - snippet.keywordStart - snippet.keywordLength, 50 + 4)
                << qPrintable(snippet.text);
            EXPECT_FALSE(snippet.text.back().isSpace());
        }
        if (c.atStart) {
            EXPECT_EQ(snippets.front().keywordStart, 0);
        }
        if (c.atEnd) {
            EXPECT_EQ(snippets.front().keywordStart + snippets.front().keywordLength, snippets.front().text.size());
        }
        if (c.query == QStringLiteral("ghij")) {
            EXPECT_GT(snippets.front().keywordStart, 6) << "the ligatures come before the match";
        }
        if (c.query == QStringLiteral("TAM")) {
            // "(TAM) by summarizing the evolution of TAM": the second match shows the first in its
            // context and marks itself.
            const auto repeated = std::find_if(snippets.begin(), snippets.end(), [](const PDFSearchSnippet& s) {
                return s.text.left(s.keywordStart).contains(QStringLiteral("TAM"));
            });
            ASSERT_NE(repeated, snippets.end());
            EXPECT_GT(repeated->keywordStart, repeated->text.indexOf(QStringLiteral("TAM")));
        }
    }
}

TEST_F(PDFSearchSidebarTest, LongSnippetsWrapIntoTallerRowsAtTheListsWidth)
{
    const QString path = zvtest::corpusPath(QStringLiteral("pdfjs-TAMReview.pdf"));
    if (path.isEmpty())
        GTEST_SKIP() << "no corpus";
    openTab(copyOf(path, QStringLiteral("wrap.pdf")));
    search(QStringLiteral("Technology"));
    const int row = 1;
    ASSERT_FALSE(model()->isGroupRow(row));
    ASSERT_GT(model()->snippetAt(row).text.size(), 60);
    const QModelIndex index = table()->rowIndex(row);
    const int lineHeight = QFontMetrics(table()->font()).height();

    QSplitter* split = contents->searchSplitView();
    const int total = split->width();
    split->setSizes({total - 900, 900});
    QCoreApplication::processEvents();
    const int wide = table()->visualRect(index).height();
    split->setSizes({total - 230, 230});
    QCoreApplication::processEvents();
    const int narrow = table()->visualRect(index).height();
    EXPECT_GE(narrow, 3 * lineHeight);
    EXPECT_GE(narrow, wide + lineHeight);
    EXPECT_EQ(table()->visualRect(table()->rowIndex(0)).height(), int(PDFSearchSidebarCellView::pageRowHeight));
}

// ---- The list on a real tab -----------------------------------------------------------------

TEST_F(PDFSearchSidebarTest, AQueryFillsTheListByPageAndAClickSelectsTheMatchInTheView)
{
    const QString path = zvtest::corpusPath(QStringLiteral("pdfjs-TAMReview.pdf"));
    if (path.isEmpty())
        GTEST_SKIP() << "no corpus";
    openTab(copyOf(path, QStringLiteral("tam.pdf")));
    QWidget* container = contents->view()->findChild<PDFSearchSidebarContainer*>();
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->isVisible());

    search(QStringLiteral("TAM"));
    EXPECT_TRUE(container->isVisible());
    PDFViewSearcher* searcher = contents->primarySearcher();
    const PDFViewSearcher::Rows& rows = *searcher->matchedItems();

    // Page rows carry the page number from 1 in increasing order, each followed by its matches.
    int matches = 0;
    int lastPage = 0;
    ASSERT_TRUE(model()->isGroupRow(0));
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = table()->rowIndex(row);
        if (model()->isGroupRow(row)) {
            const int page = index.data(Qt::DisplayRole).toInt();
            EXPECT_EQ(page, rows[size_t(row)].page->pageIndex() + 1);
            EXPECT_GT(page, lastPage);
            EXPECT_FALSE(model()->isGroupRow(row + 1)) << "a page row without matches at " << row;
            lastPage = page;
        } else {
            ++matches;
        }
    }
    EXPECT_EQ(matches, searcher->realMatchedCount());
    EXPECT_GT(lastPage, 1);
    EXPECT_EQ(controller()->title(), QStringLiteral("Found: %1").arg(matches));
    // The status label is named for what it is; assistive technology reads the count from its
    // description.
    auto* status = container->findChild<QLabel*>(QStringLiteral("searchStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->accessibleName(), QStringLiteral("Search status"));
    EXPECT_EQ(status->accessibleDescription(), QStringLiteral("Found: %1").arg(matches));

    // The first match is selected and shown as soon as it arrives.
    ZVPDFView* view = contents->primaryPDFView();
    EXPECT_EQ(table()->selectedRow(), 1);
    ASSERT_TRUE(view->currentSelection());
    EXPECT_TRUE(*view->currentSelection() == *rows[1].selection);
    EXPECT_FALSE(controller()->prevButton()->isEnabled());
    EXPECT_TRUE(controller()->nextButton()->isEnabled());

    // A click on a match on a later page selects it in the view and goes there.
    int target = model()->rowCount() - 1;
    ASSERT_FALSE(model()->isGroupRow(target));
    clickRow(table(), target);
    EXPECT_EQ(table()->selectedRow(), target);
    EXPECT_EQ(searcher->lastSelectedRow(), target);
    ASSERT_TRUE(view->currentSelection());
    EXPECT_TRUE(*view->currentSelection() == *rows[size_t(target)].selection);
    EXPECT_EQ(view->currentPage().get(), rows[size_t(target)].selection->pages().front().get());
    EXPECT_FALSE(controller()->nextButton()->isEnabled());

    // A page row cannot be chosen.
    clickRow(table(), 0);
    EXPECT_EQ(table()->selectedRow(), target);

    // The buttons step over page rows.
    controller()->prevButton()->click();
    const int previous = model()->isGroupRow(target - 1) ? target - 2 : target - 1;
    EXPECT_EQ(table()->selectedRow(), previous);
    clickRow(table(), 1);
    controller()->nextButton()->click();
    const int second = model()->isGroupRow(2) ? 3 : 2;
    EXPECT_EQ(table()->selectedRow(), second);
    EXPECT_TRUE(*view->currentSelection() == *rows[size_t(second)].selection);
    // F3 and Shift+F3 step too, wherever the focus is in the window.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F3);
    const int third = model()->isGroupRow(second + 1) ? second + 2 : second + 1;
    EXPECT_EQ(table()->selectedRow(), third);
    QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(table()->selectedRow(), second);

    // A new query starts again from its own first match.
    search(QStringLiteral("Acceptance"));
    const PDFViewSearcher::Rows& newRows = *searcher->matchedItems();
    EXPECT_EQ(model()->rowCount(), int(newRows.size()));
    EXPECT_EQ(table()->selectedRow(), 1);
    EXPECT_EQ(model()->snippetAt(1).text.mid(model()->snippetAt(1).keywordStart, 10), QStringLiteral("Acceptance"));
    EXPECT_TRUE(*view->currentSelection() == *newRows[1].selection);

    // Clearing the query (here the stop button) empties and hides the list.
    controller()->stopButton()->click();
    EXPECT_TRUE(contents->queryString().isNull());
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_FALSE(container->isVisible());
}

TEST_F(PDFSearchSidebarTest, TheListFollowsTheSelectedViewOfASplitTab)
{
    const QString path = zvtest::corpusPath(QStringLiteral("pdfjs-TAMReview.pdf"));
    if (path.isEmpty())
        GTEST_SKIP() << "no corpus";
    openTab(copyOf(path, QStringLiteral("split.pdf")));
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    contents->loadSecondaryDocument(QUrl::fromLocalFile(copyOf(path, QStringLiteral("split-b.pdf"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents->secondaryPDFView()->document() != nullptr; }, 20000));
    contents->setSelectedPDFView(contents->primaryPDFView());
    search(QStringLiteral("TAM"));
    PDFViewSearcher* secondary = contents->secondarySearcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !secondary->isSearching() && secondary->matchedItems(); }, 20000));
    clickRow(table(), 2);
    ASSERT_EQ(contents->primarySearcher()->lastSelectedRow(), 2);

    // The other view: its own rows, its last selection (none yet: the first match was selected
    // there only as it arrived in the list shown) and the "B" badge.
    ZVPDFView* secondaryView = contents->secondaryPDFView();
    contents->setSelectedPDFView(secondaryView);
    EXPECT_EQ(controller()->searcher(), secondary);
    EXPECT_EQ(model()->searcher(), secondary);
    EXPECT_EQ(model()->rowCount(), int(secondary->matchedItems()->size()));
    EXPECT_FALSE(controller()->indicatorIconView()->pixmap().isNull());
    EXPECT_EQ(controller()->indicatorIconView()->accessibleName(), QStringLiteral("The results are those of view B"));
    clickRow(table(), 3);
    EXPECT_EQ(secondary->lastSelectedRow(), 3);
    ASSERT_TRUE(secondaryView->currentSelection());
    EXPECT_TRUE(*secondaryView->currentSelection() == *(*secondary->matchedItems())[3].selection);

    // Back to the first view: its row comes back without moving the view.
    contents->primaryPDFView()->setCurrentSelection(std::nullopt);
    contents->setSelectedPDFView(contents->primaryPDFView());
    EXPECT_EQ(table()->selectedRow(), 2);
    EXPECT_FALSE(contents->primaryPDFView()->currentSelection());
    EXPECT_EQ(controller()->indicatorIconView()->accessibleName(), QStringLiteral("The results are those of view A"));

    contents->setSplitMode(PDFSplitViewMode::none);
    EXPECT_TRUE(controller()->indicatorIconView()->pixmap().isNull());
}

} // namespace
