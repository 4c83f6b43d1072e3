#include "SidebarTestSupport.h"

#include "PdfAssembly.h"
#include "TestSupport.h"
#include "VQNotificationCenter.h"
#include "controls/ZVTableView.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFPageTextReading.h"
#include "pdfview/PDFViewSearcher.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFSearchResultsModel.h"
#include "sidebar/PDFSearchSidebarCellView.h"
#include "sidebar/PDFSearchSidebarContainer.h"
#include "sidebar/PDFSearchSidebarController.h"
#include "sidebar/PDFSearchSnippet.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QTest>

namespace {

using sidebartest::SidebarTest;

// ---- Snippets from the texts of a match ---------------------------------------------------

TEST(PDFSearchSnippetTest, SnippetsStartAndEndBetweenWordsWithTheMatchMarked)
{
    struct Case {
        const char* what;
        QString before;
        QString keyword;
        QString after;
        bool beforeIsCut;
        bool afterIsCut;
        QString text;
        qsizetype start;
        qsizetype length;
    };
    const QString tenWords = QStringLiteral("aaaa ").repeated(10);
    const QString longWord = QStringLiteral("q").repeated(60);
    const Case cases[] = {
        {"match at the start of its page", "", "Alpha", " beta gamma", false, false, "Alpha beta gamma", 0, 5},
        {"the part word where the text read begins is left out", "hn Wiley & ", "Sons", " Inc.", true, false,
         "Wiley & Sons Inc.", 8, 4},
        {"the part word where the text read ends is left out", "", "diag", "(estVar) returns the diagonal estim", false,
         true, "diag(estVar) returns the diagonal", 0, 4},
        {"about fifty characters of whole words on each side", tenWords + tenWords, "X", " " + tenWords + tenWords,
         false, false, tenWords + "X " + tenWords.trimmed(), 50, 1},
        {"a word the match begins in is shown whole", "lead " + longWord, "est", "Var", true, false,
         longWord + "estVar", 60, 3},
        {"line ends and runs of blanks show as one blank", "first line\nsecond  ", "match", "\n\nthird\tline \n", false,
         false, "first line second match third line", 18, 5},
        {"a file's spaces that have no text part words too", QStringLiteral("xx\uFFFDalpha\uFFFD"), "TAM", "", true,
         false, QStringLiteral("alpha\uFFFDTAM"), 6, 3},
        {"blanks at the ends go, also those of the match", "", " end ", "\n", false, false, "end", 0, 3},
        {"no keyword, no snippet", "abc ", "", " def", false, false, "", -1, 0},
        {"a word hyphenated across a line end is one word", "law was written when Con-\ngress made an ", "exception",
         " for pub-\nlishers", false, false, "law was written when Congress made an exception for publishers", 38, 9},
        {"the match in such a word keeps its own letters marked", "when Con-\n", "gress", " made", false, false,
         "when Congress made", 8, 5},
        {"a hyphen before a capital or a digit is the word's own", "in Anglo-\n", "Saxon", " times, 1990-\n1995",
         false, false, "in Anglo-Saxon times, 1990-1995", 9, 5},
        {"a soft hyphen goes", QStringLiteral("the re\u00AD\nturn of the "), "law", "", false, false,
         "the return of the law", 18, 3},
        {"a paragraph's end is no word break", "end-\n\nNext ", "law", "", false, false, "end- Next law", 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PDFSearchSnippet snippet =
            PDFSearchSnippet::fromParts(c.before, c.keyword, c.after, c.beforeIsCut, c.afterIsCut);
        EXPECT_EQ(snippet.text, c.text);
        EXPECT_EQ(snippet.keywordStart, c.start);
        EXPECT_EQ(snippet.keywordLength, c.length);
    }
}

TEST(PDFSearchSnippetTest, ASnippetTooLongForItsRowKeepsTheKeywordAndWholeWordsAroundIt)
{
    const QFont font = QApplication::font();
    const QString before = QStringLiteral("one two three four five six seven eight nine ten ");
    const QString keyword = QStringLiteral("needle");
    const QString after = QStringLiteral(" eleven twelve thirteen fourteen fifteen sixteen");
    const QString text = before + keyword + after;
    const QPoint place(int(before.size()), int(keyword.size()));
    const QFontMetrics metrics(font);
    const QStringList words = text.split(QLatin1Char(' '));
    struct Case {
        const char* what;
        int width;
        bool whole;
    };
    const Case cases[] = {
        {"wide enough for all of it", metrics.horizontalAdvance(text) + 10, true},
        {"two lines' worth", metrics.horizontalAdvance(text) / 2 + 10, true},
        {"too narrow", metrics.horizontalAdvance(text) / 6, false},
        {"narrower than the keyword", metrics.horizontalAdvance(keyword) / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fitted = PDFSearchSidebarCellView::fittedSnippet(text, place, font, c.width);
        EXPECT_EQ(fitted.text.mid(fitted.keyword.x(), fitted.keyword.y()), keyword);
        if (c.whole) {
            EXPECT_EQ(fitted.text, text);
            continue;
        }
        EXPECT_LT(fitted.text.size(), text.size());
        EXPECT_TRUE(text.contains(fitted.text)) << qPrintable(fitted.text);
        for (const QString& word : fitted.text.split(QLatin1Char(' ')))
            EXPECT_TRUE(words.contains(word)) << "a part word: " << qPrintable(word);
        QTextLayout layout;
        PDFSearchSidebarCellView::layOut(layout, fitted.text, fitted.keyword, ZVBackgroundStyle::Light, font, c.width);
        if (fitted.text != keyword) {
            EXPECT_LE(layout.lineCount(), PDFSearchSidebarCellView::snippetLines);
        }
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

    // The snippets of every match, as the list shows them once they are made.
    std::vector<PDFSearchSnippet> snippetsOfMatches() const
    {
        std::vector<int> rows;
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (!model()->isGroupRow(row)) {
                model()->data(model()->index(row), Qt::DisplayRole);
                rows.push_back(row);
            }
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return std::all_of(rows.begin(), rows.end(), [&](int row) { return model()->hasSnippet(row); }); },
            20000));
        std::vector<PDFSearchSnippet> snippets;
        for (int row : rows)
            snippets.push_back(model()->snippetAt(row));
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
            EXPECT_EQ(
                snippet.text.mid(snippet.keywordStart, snippet.keywordLength).compare(c.query, Qt::CaseInsensitive), 0)
                << qPrintable(snippet.text);
            // About fifty characters each side, whole words (the ligature line is one word).
            if (c.query != QStringLiteral("ghij")) {
                EXPECT_LE(snippet.keywordStart, 50) << qPrintable(snippet.text);
                EXPECT_LE(snippet.text.size() - snippet.keywordStart - snippet.keywordLength, 50)
                    << qPrintable(snippet.text);
            }
            EXPECT_FALSE(snippet.text.back().isSpace());
            EXPECT_FALSE(snippet.text.front().isSpace());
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

// A word hyphenated across a page break reads whole in the snippets of matches on both pages,
// as one hyphenated across a line end does; of the other page only that word's half comes in.
TEST_F(PDFSearchSidebarTest, AWordHyphenatedAcrossAPageBreakShowsWholeOnBothSides)
{
    const QByteArray file = zvtest::assembleTextPDF(
        {{{612, 792},
          0,
          "BT /F1 12 Tf 72 700 Td (Culture is made of older works.) Tj 0 -16 Td (Every new one was born a pi-) Tj "
          "ET\n"},
         {{612, 792},
          0,
          "BT /F1 12 Tf 72 700 Td (rate, and the law is a sys-) Tj 0 -16 Td (tem to minimize the taking.) Tj ET\n"}});
    const QString path = m_dir->path() + QStringLiteral("/page-break.pdf");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    openTab(path);
    struct Case {
        QString query;
        QString text;
    };
    const Case cases[] = {
        {"born", "Culture is made of older works. Every new one was born a pirate,"},
        {"rate", "pirate, and the law is a system to minimize the taking."},
        {"minimize", "pirate, and the law is a system to minimize the taking."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        search(c.query);
        const std::vector<PDFSearchSnippet> snippets = snippetsOfMatches();
        ASSERT_EQ(snippets.size(), 1u);
        const PDFSearchSnippet& snippet = snippets.front();
        EXPECT_EQ(snippet.text, c.text);
        ASSERT_TRUE(snippet.hasKeyword());
        EXPECT_EQ(snippet.text.mid(snippet.keywordStart, snippet.keywordLength), c.query);
    }
}

TEST_F(PDFSearchSidebarTest, EveryRowIsOneHeightAndEachSnippetFitsItsRowAtEveryWidth)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("search.pdf")), QStringLiteral("wrap.pdf")));
    search(QStringLiteral("lazy"));
    const std::vector<PDFSearchSnippet> snippets = snippetsOfMatches();
    ASSERT_GT(snippets.size(), 3u);
    const int height = PDFSearchSidebarCellView::rowHeight(table()->font());
    QSplitter* split = contents->searchSplitView();
    const int total = split->width();
    for (int width : {900, 230, 140}) {
        SCOPED_TRACE(width);
        split->setSizes({total - width, width});
        QCoreApplication::processEvents();
        for (int row = 0; row < std::min(model()->rowCount(), 12); ++row)
            EXPECT_EQ(table()->visualRect(table()->rowIndex(row)).height(), height) << row;
        // What a row paints: the keyword, and at most three lines of the list's width.
        const int textWidth = table()->viewport()->width() - 2 * PDFSearchSidebarCellView::textInset;
        for (const PDFSearchSnippet& snippet : snippets) {
            const auto fitted = PDFSearchSidebarCellView::fittedSnippet(
                snippet.text, QPoint(int(snippet.keywordStart), int(snippet.keywordLength)), table()->font(),
                textWidth);
            EXPECT_EQ(fitted.text.mid(fitted.keyword.x(), fitted.keyword.y()), QStringLiteral("lazy"));
            QTextLayout layout;
            PDFSearchSidebarCellView::layOut(layout, fitted.text, fitted.keyword, ZVBackgroundStyle::Light,
                                             table()->font(), textWidth);
            EXPECT_LE(layout.lineCount(), PDFSearchSidebarCellView::snippetLines) << qPrintable(fitted.text);
        }
    }
}

TEST_F(PDFSearchSidebarTest, ASnippetHoldsTheTextOfItsOwnPageOnly)
{
    // Page 1 ends in "second line with NEEDLE inside", page 2 begins "Zelvado fixture page 2".
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("pages.pdf")));
    search(QStringLiteral("needle"));
    const std::vector<PDFSearchSnippet> snippets = snippetsOfMatches();
    ASSERT_EQ(snippets.size(), 3u);
    std::vector<QString> pageTexts;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const PDFViewSearchRow* item = model()->rowAt(row);
        if (item->isGroup())
            continue;
        pageTexts.push_back(item->selection->pages().front()->string().simplified());
    }
    for (size_t i = 0; i < snippets.size(); ++i) {
        SCOPED_TRACE(snippets[i].text.toStdString());
        EXPECT_TRUE(pageTexts[i].contains(snippets[i].text));
        EXPECT_EQ(snippets[i]
                      .text.mid(snippets[i].keywordStart, snippets[i].keywordLength)
                      .compare(QStringLiteral("needle"), Qt::CaseInsensitive),
                  0);
    }
    // The context before the match: the whole words of its last 50 characters.
    EXPECT_EQ(snippets[1].text, QStringLiteral("page 1 alpha beta gamma needle second line with NEEDLE inside"));
}

TEST_F(PDFSearchSidebarTest, SnippetsShowWordsHyphenatedAcrossLineEndsWhole)
{
    // Every line of the paragraph but the last ends in a hyphen, most of them inside a word.
    const QString paragraph = QStringLiteral(
        "The first copyright law was written when Congress made an exception for printers and publishers. "
        "Copyright protected them, and the law granted fourteen years of protection. Afterwards works entered the "
        "public domain and everybody could reprint them. The copyright owners complained; the law changed "
        "repeatedly, extending protection beyond what the founders had imagined. Anglo-Saxon traditions shaped "
        "these rules, and in 1990-1995 the copyright law changed again.");
    static const QRegularExpression notInWords(QStringLiteral("[.,;]"));
    QSet<QString> words;
    for (const QString& word : paragraph.split(QLatin1Char(' ')))
        words.insert(QString(word).remove(notInWords));
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("hyphenated.pdf")), QStringLiteral("hyphenated.pdf")));
    int joined = 0;
    for (const QString& query : {QStringLiteral("law"), QStringLiteral("copyright"), QStringLiteral("the")}) {
        search(query);
        const std::vector<PDFSearchSnippet> snippets = snippetsOfMatches();
        ASSERT_GE(snippets.size(), 4u);
        for (const PDFSearchSnippet& snippet : snippets) {
            SCOPED_TRACE(snippet.text.toStdString());
            ASSERT_TRUE(snippet.hasKeyword());
            EXPECT_EQ(snippet.text.mid(snippet.keywordStart, snippet.keywordLength).compare(query, Qt::CaseInsensitive),
                      0);
            // No half word anywhere, least of all at either end.
            for (const QString& word : snippet.text.split(QLatin1Char(' ')))
                EXPECT_TRUE(words.contains(QString(word).remove(notInWords))) << word.toStdString();
            joined += snippet.text.contains(QStringLiteral("Congress")) || snippet.text.contains(QStringLiteral("publishers"));
        }
    }
    EXPECT_GT(joined, 0);
}

TEST_F(PDFSearchSidebarTest, RowsAndSnippetsReachTheListWithoutHoldingItUp)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("batches.pdf")));
    search(QStringLiteral("needle"));
    ASSERT_EQ(model()->rowCount(), 5);

    // A row first asked for answers at once, without its page's text; its snippet follows from
    // a worker, announced as a change of the row.
    model()->reload();
    QSignalSpy changes(model(), &QAbstractItemModel::dataChanged);
    const QModelIndex match = model()->index(1);
    EXPECT_FALSE(model()->hasSnippet(1));
    EXPECT_EQ(match.data(Qt::DisplayRole).toString(), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->hasSnippet(1); }, 10000));
    ASSERT_GE(changes.count(), 1);
    EXPECT_LE(changes.first().at(0).toModelIndex().row(), 1);
    EXPECT_GE(changes.first().at(1).toModelIndex().row(), 1);
    EXPECT_TRUE(match.data(Qt::DisplayRole).toString().contains(QStringLiteral("needle")));
}

TEST_F(PDFSearchSidebarTest, ManyBatchesOfResultsGoIntoTheListInAFewSteps)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("search.pdf")), QStringLiteral("steps.pdf")));
    int batches = 0;
    QObject counter;
    VQNotificationCenter::addObserver(
        &counter, [&](const Notification&) { ++batches; }, QString::fromLatin1(PDFViewSearchDidFindMatchesNotification),
        contents->primaryPDFView());
    QSignalSpy inserts(model(), &QAbstractItemModel::rowsInserted);
    search(QStringLiteral("the"));
    VQNotificationCenter::removeObserver(&counter);
    ASSERT_GE(batches, 8);
    EXPECT_EQ(model()->rowCount(), int(contents->primarySearcher()->matchedItems()->size()));
    // The first batch at once (its first match is selected), the rest in steps of their own.
    EXPECT_LT(inserts.count(), batches / 2) << batches << " batches";
}

TEST_F(PDFSearchSidebarTest, ALongListHoldsItsFirstRowsAndListsMoreAtItsEnd)
{
    // Every step of the list lays all its rows out again: a long list holds its first rows, also
    // through the list's own layouts, and lists more when it is scrolled to its end, stepped past
    // by the next match, or taken to its end by End, which reaches the last match there is.
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("search.pdf")), QStringLiteral("long.pdf")));
    // The list is made as the search begins; it reads the rows afresh to hold 40 at first.
    contents->setQueryString(QStringLiteral("the"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller() && model(); }, 5000));
    model()->setRowsListedAtFirst(40);
    model()->reload();
    PDFViewSearcher* searcher = contents->primarySearcher();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !searcher->isSearching() && !controller()->title().endsWith(QStringLiteral("...")); }, 20000));
    const int found = int(searcher->matchedItems()->size());
    ASSERT_GT(found, 160);
    table()->doItemsLayout();
    EXPECT_EQ(model()->rowCount(), 40);
    ASSERT_TRUE(model()->holdsRowsBack());

    QScrollBar* bar = table()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list is not longer than its view";
    bar->setValue(bar->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->rowCount() == 80; }, 5000)) << model()->rowCount();

    const int lastListed = model()->isGroupRow(79) ? 78 : 79;
    table()->selectRowIndexes({lastListed}, false);
    controller()->selectNextMatch();
    EXPECT_GT(model()->rowCount(), 80);
    EXPECT_GT(table()->selectedRow(), lastListed);

    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_End);
    EXPECT_EQ(model()->rowCount(), found);
    EXPECT_EQ(table()->selectedRow(), found - 1);
    EXPECT_FALSE(model()->holdsRowsBack());
}

// ---- The list on a real tab -----------------------------------------------------------------

// Ten thousand matches and more show as a bare number, for want of room; a screen reader is
// told what the number counts. A new search reads its own words again.
TEST_F(PDFSearchSidebarTest, ABareCountIsReadAsWhatItCounts)
{
    openTab(copyOf(zvtest::corpusPath(QStringLiteral("R-intro.pdf")), QStringLiteral("intro.pdf")));
    search(QStringLiteral("a"));
    const int matches = contents->primarySearcher()->realMatchedCount();
    ASSERT_GT(matches, 9999);
    auto* status = contents->view()->findChild<QLabel*>(QStringLiteral("searchStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QString::number(matches));
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text(QAccessible::Name), QStringLiteral("Found: %1").arg(matches));

    search(QStringLiteral("Venables"));
    const int fewer = contents->primarySearcher()->realMatchedCount();
    ASSERT_GT(fewer, 0);
    ASSERT_LT(fewer, 10000);
    EXPECT_EQ(told->text(QAccessible::Name), QStringLiteral("Found: %1").arg(fewer));
}


TEST_F(PDFSearchSidebarTest, AQueryFillsTheListByPageAndAClickSelectsTheMatchInTheView)
{
    const QString path = zvtest::corpusPath(QStringLiteral("pdfjs-TAMReview.pdf"));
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
    // Assistive technology reads the count the status label shows, as its name, and what the
    // count is as its description.
    auto* status = container->findChild<QLabel*>(QStringLiteral("searchStatus"));
    ASSERT_NE(status, nullptr);
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text(QAccessible::Name), QStringLiteral("Found: %1").arg(matches));
    EXPECT_EQ(told->text(QAccessible::Description), QStringLiteral("Search status"));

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
    model()->data(model()->index(1), Qt::DisplayRole);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model()->hasSnippet(1); }, 20000));
    EXPECT_EQ(model()->snippetAt(1).text.mid(model()->snippetAt(1).keywordStart, 10), QStringLiteral("Acceptance"));
    EXPECT_TRUE(*view->currentSelection() == *newRows[1].selection);

    // Clearing the query (here the stop button) empties and hides the list.
    controller()->stopButton()->click();
    EXPECT_TRUE(contents->queryString().isNull());
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_FALSE(container->isVisible());
}

// A search keeps the text of only the pages it read last; a match on another page is shown once a
// worker has read that page, the window answering meanwhile, and only while it is the match last
// asked for.
TEST_F(PDFSearchSidebarTest, AClickOnAMatchWhosePageTextIsNotAtHandReadsItOffTheMainThread)
{
    // One match a page ("end of page 7").
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("search.pdf")), QStringLiteral("unread.pdf")));
    search(QStringLiteral("end of page"));
    PDFViewSearcher* searcher = contents->primarySearcher();
    const PDFViewSearcher::Rows& rows = *searcher->matchedItems();
    ASSERT_EQ(searcher->realMatchedCount(), 40);
    auto rowOnPage = [&](int index) {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (!model()->isGroupRow(row) && rows[size_t(row)].selection->pages().front()->pageIndex() == index)
                return row;
        return -1;
    };
    // Turning a page places its text anew: what was read of it is gone.
    const int rowsOnPages[] = {rowOnPage(29), rowOnPage(34), rowOnPage(39)};
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int row : rowsOnPages) {
        ASSERT_GT(row, 0);
        pages.push_back(rows[size_t(row)].selection->pages().front());
        pages.back()->setRotation(90);
        ASSERT_FALSE(PDFPageTextReading::isAtHand(*pages.back()));
    }
    ZVPDFView* view = contents->primaryPDFView();
    auto selected = [&](int row) {
        return view->currentSelection() && *view->currentSelection() == *rows[size_t(row)].selection;
    };
    const quint64 readsBefore = PDFPageTextReading::readsOnMainThread();

    clickRow(table(), rowsOnPages[0]);
    EXPECT_EQ(PDFPageTextReading::readsOnMainThread(), readsBefore);
    EXPECT_EQ(table()->selectedRow(), rowsOnPages[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selected(rowsOnPages[0]); }, 10000));
    EXPECT_EQ(view->currentPage(), pages[0]);
    EXPECT_TRUE(PDFPageTextReading::isAtHand(*pages[0]));
    const QRectF shown = view->convertRectFromPage(
        rows[size_t(rowsOnPages[0])].selection->boundsForPage(pages[0].get()), pages[0].get());
    EXPECT_TRUE(view->viewport()->rect().contains(shown.toAlignedRect())) << "the match is in sight";

    // Two clicks before either page is read: the view ends on the second, the first never shows.
    clickRow(table(), rowsOnPages[1]);
    clickRow(table(), rowsOnPages[2]);
    EXPECT_EQ(PDFPageTextReading::readsOnMainThread(), readsBefore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selected(rowsOnPages[2]); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PDFPageTextReading::isAtHand(*pages[1]); }, 10000));
    QTest::qWait(50);
    EXPECT_TRUE(selected(rowsOnPages[2]));
    EXPECT_EQ(view->currentPage(), pages[2]);
    // Drawn with its selection, still without the main thread reading a page.
    view->viewport()->repaint();
    EXPECT_EQ(PDFPageTextReading::readsOnMainThread(), readsBefore);
}

TEST_F(PDFSearchSidebarTest, TheListFollowsTheSelectedViewOfASplitTab)
{
    const QString path = zvtest::corpusPath(QStringLiteral("pdfjs-TAMReview.pdf"));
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
