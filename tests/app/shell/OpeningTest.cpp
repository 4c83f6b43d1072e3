/*
 * Opens files, new documents, start tabs and compress tabs through a window controller, then
 * checks in the window's tab strip model where each one landed. The outcome is read from the order
 * of the tab titles, the selected index and the contents pointer. Opening a file returns the
 * contents of the tab made for it, or null when a tab that shows the file already was selected
 * instead. The last test turns on background reading, so there a document arrives only some time
 * after its tab.
 */
#include "ShellTestSupport.h"

#include "shell/CompressContents.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "pdfkit/core/PDFAction.h"
#include "document/ZVDocumentReader.h"
#include "pdfview/ZVPDFView.h"
#include "tabwin/TabStripModel.h"

#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace shelltest;

namespace {

class OpeningTest : public ShellTest {};

} // namespace

TEST_F(OpeningTest, OneFileOpensOnceWhateverItsNameIsSpelled)
{
    PDFWindowController* window = newWindow();
    PDFContents* first = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    ASSERT_TRUE(first);
    window->openPDFDocumentWithURL(pdfURL("b.pdf"), true, true);
    ASSERT_EQ(window->tabStripModel()->selectedIndex(), 1);
    ASSERT_TRUE(QFile::link(pdfFile("a.pdf"), folder() + QStringLiteral("/link.pdf")));

    // The plain URL, a path with dot segments, a link on disk and a URL with a fragment all lead
    // to the same file, so comparing URLs as text would miss three of the four.
    const QUrl spellings[] = {
        pdfURL("a.pdf"),
        QUrl::fromLocalFile(folder() + QStringLiteral("/./sub/../a.pdf")),
        QUrl::fromLocalFile(folder() + QStringLiteral("/link.pdf")),
        QUrl(pdfURL("a.pdf").toString() + QStringLiteral("#2")),
    };
    for (const QUrl& url : spellings) {
        SCOPED_TRACE(qPrintable(url.toString()));
        // Goes back to b before each spelling. Otherwise a would still be selected from the pass
        // before, and the selection check below would hold even if opening did nothing.
        window->tabStripModel()->selectTabContentsAt(1, true);
        EXPECT_EQ(window->openPDFDocumentWithURL(url, true, true), nullptr);
        EXPECT_EQ(window->tabStripModel()->count(), 2);
        EXPECT_EQ(window->tabStripModel()->getSelectedTabContents(), first);
    }
}

TEST_F(OpeningTest, NewDocumentsNeverFindATabAndEachGetsItsOwn)
{
    PDFWindowController* window = newWindow();
    PDFContents* one = window->newPDFDocument();
    PDFContents* two = window->newPDFDocument();
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    // Equal titles are allowed, so a title can't serve to identify a tab.
    EXPECT_EQ(tabTitles(window), QStringList({"Untitled", "Untitled"}));
    EXPECT_EQ(window->tabStripModel()->getSelectedTabContents(), two);
}

TEST_F(OpeningTest, ADocumentTakesTheSelectedStartTabsPlaceAndIsAppendedOtherwise)
{
    PDFWindowController* window = newWindow();
    window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    window->openNewTab();
    // With both flags false the start tab survives and ends up between a and b. There, replacing
    // it (index 1) and appending (index 3) give different orders.
    window->openPDFDocumentWithURL(pdfURL("b.pdf"), false, false);
    window->tabStripModel()->selectTabContentsAt(1, true);
    ASSERT_EQ(tabTitles(window), QStringList({"a", "New Tab", "b"}));

    // In place of the selected start tab, at its index.
    PDFContents* c = window->openPDFDocumentWithURL(pdfURL("c.pdf"), true, true);
    EXPECT_EQ(tabTitles(window), QStringList({"a", "c", "b"}));
    EXPECT_EQ(window->tabStripModel()->getSelectedTabContents(), c);

    // Without reuse a start tab stays, and in the background the selection stays too.
    window->openNewTab();
    window->openPDFDocumentWithURL(pdfURL("d.pdf"), false, false);
    EXPECT_EQ(tabTitles(window), QStringList({"a", "c", "b", "New Tab", "d"}));
    EXPECT_TRUE(qobject_cast<NewTabContents*>(window->tabStripModel()->getSelectedTabContents()));

    // A selected compress tab is not a start tab.
    window->openCompressTab();
    // The start tab at index 3 gave way to the compress tab, and d kept index 4.
    EXPECT_EQ(tabTitles(window), QStringList({"a", "c", "b", "Compress", "d"}));
    window->openPDFDocumentWithURL(pdfURL("e.pdf"), true, true);
    EXPECT_EQ(tabTitles(window), QStringList({"a", "c", "b", "Compress", "d", "e"}));
}

TEST_F(OpeningTest, TheCompressTabReplacesAStartTabOrIsAppendedAndKeepsItsTitle)
{
    PDFWindowController* window = newWindow();
    window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    window->openCompressTab();
    EXPECT_EQ(tabTitles(window), QStringList({"a", "Compress"}));
    EXPECT_EQ(window->tabStripModel()->selectedIndex(), 1);

    // The compress tab at index 1 is not used again: the start tab at index 2 is replaced, which
    // leaves two compress tabs.
    window->openNewTab();
    window->tabStripModel()->selectTabContentsAt(2, true);
    window->openCompressTab();
    EXPECT_EQ(tabTitles(window), QStringList({"a", "Compress", "Compress"}));

    auto* compress = qobject_cast<CompressContents*>(window->tabStripModel()->getTabContentsAtIndex(2));
    ASSERT_TRUE(compress);
    EXPECT_EQ(compress->windowController(), window);
    // A title set through the base class has no effect on what title() returns.
    static_cast<TabContents*>(compress)->setTitle(QStringLiteral("Other"));
    EXPECT_EQ(static_cast<TabContents*>(compress)->title(), QStringLiteral("Compress"));

    // Built outside any window, it has no controller but has its title already.
    CompressContents loose;
    EXPECT_EQ(loose.windowController(), nullptr);
    EXPECT_EQ(static_cast<TabContents&>(loose).title(), QStringLiteral("Compress"));
}

TEST_F(OpeningTest, TheStartTabsCompressButtonPutsTheCompressTabInItsPlace)
{
    PDFWindowController* window = newWindow();
    window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    window->openNewTab();
    TabContents* start = window->tabStripModel()->getSelectedTabContents();
    auto* button = start->view()->findChild<QAbstractButton*>(QStringLiteral("compressButton"));
    ASSERT_TRUE(button);
    // The click takes the start tab out of the strip, so neither start nor button is used after
    // it.
    button->click();
    EXPECT_EQ(tabTitles(window), QStringList({"a", "Compress"}));
    EXPECT_TRUE(qobject_cast<CompressContents*>(window->tabStripModel()->getTabContentsAtIndex(1)));
    drainEvents();
}

TEST_F(OpeningTest, ALinkIntoAnotherFileOpensItInATabOfTheViewsWindow)
{
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    ASSERT_TRUE(contents);
    ZVPDFView* view = contents->primaryPDFView();
    ASSERT_TRUE(view);

    // The action names only the target file and a place in it. The window is found from the view
    // that performs it.
    view->performAction(std::make_shared<PDFActionRemoteGoTo>(0, QPointF(), pdfURL("b.pdf")));
    EXPECT_EQ(tabTitles(window), QStringList({"a", "b"}));
    EXPECT_EQ(window->tabStripModel()->selectedIndex(), 1);
}

// The program reads files on a worker: a tab opened for a file no view shows waits with the
// file's name, and one closed before its file was read gives the read up.
TEST_F(OpeningTest, ATabWaitsForItsFileWithItsNameAndClosingItStopsTheRead)
{
    ZVPDFView::setReadsFilesInBackground(true);
    // The switch is static, so it outlives this test. The guard resets it even when an ASSERT
    // returns early; left on, it would make tests that use a document right after opening find
    // null.
    const auto restore = qScopeGuard([] { ZVPDFView::setReadsFilesInBackground(false); });
    PDFWindowController* window = newWindow();
    PDFContents* first = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    ASSERT_TRUE(first);
    // The tab has its title before it has a document, so callers must expect null here until the
    // read is done.
    EXPECT_EQ(first->primaryPDFView()->document(), nullptr);
    EXPECT_EQ(tabTitles(window), QStringList({"a"}));
    QTRY_VERIFY_WITH_TIMEOUT(first->primaryPDFView()->document() != nullptr, 10000);

    // 2 GB of nothing after a PDF header: a repair would scan it for tens of seconds.
    const QString huge = folder() + QStringLiteral("/huge.pdf");
    {
        // The inner block closes the file before it is opened in a tab.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.7\n");
        // The cast matters: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }
    PDFContents* second = window->openPDFDocumentWithURL(QUrl::fromLocalFile(huge), false, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(tabTitles(window), QStringList({"a", "huge"}));
    EXPECT_TRUE(second->primaryPDFView()->isReadingFile());
    // The other tab's document is there to use meanwhile.
    window->tabStripModel()->selectTabContentsAt(0, true);
    EXPECT_TRUE(first->primaryPDFView()->document()->pageAtIndex(0));
    // The read of a.pdf is over, so the one still running belongs to the huge file.
    EXPECT_EQ(ZVDocumentReader::running(), 1);

    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(1));
    // The count must fall to 0 within 10 seconds, less than a full scan would need, so it shows
    // that closing the tab stopped the read rather than that the read ran to its end.
    QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);
    EXPECT_EQ(tabTitles(window), QStringList({"a"}));
}
