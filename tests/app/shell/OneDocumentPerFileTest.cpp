// A file is one document in the process: wherever it is shown already (the other pane, a tab of
// another window), showing it again shows that document, which is saved once, with the edits of
// every view, when the last view lets it go.

#include "ShellTestSupport.h"

#include "TestSupport.h"
#include "app/RecordingSaver.h"
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "engine/YPDFViewNotifications.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/FileChangeWatch.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabStripModel.h"

#include <QFile>
#include <QPointer>
#include <QTest>

using namespace shelltest;

namespace {

using zvtest::RecordingSaver;

class OneDocumentPerFileTest : public ShellTest {
protected:
    // A square drawn through the view, as the square tool adds it (undoable in that view).
    static std::shared_ptr<PDFAnnotation> drawSquare(ZVPDFView* view, int pageIndex, QRectF rect)
    {
        auto square = std::make_shared<PDFAnnotationSquare>(rect);
        view->addAnnotation(square, view->document()->pageAtIndex(pageIndex));
        return square;
    }

    static int squaresIn(const QString& path, int pageIndex)
    {
        PDFError error;
        const auto reread = PDFDocument::documentWithFile(path, &error);
        EXPECT_TRUE(reread) << qPrintable(error.message);
        int squares = 0;
        if (reread)
            for (const auto& annotation : reread->pageAtIndex(pageIndex)->annotations())
                squares += annotation->type() == QStringLiteral("Square");
        return squares;
    }

    // A tab showing `primary`, split, with `secondary` loaded into its pane B as "Open in This
    // Pane" loads it.
    static PDFContents* splitTab(PDFWindowController* window, const QUrl& primary, const QUrl& secondary)
    {
        PDFContents* contents = window->openPDFDocumentWithURL(primary, true, true);
        contents->setSplitMode(PDFSplitViewMode::horizontal);
        ZVPDFView* paneB = contents->secondaryPDFView();
        paneB->setPendingURL(secondary);
        paneB->loadPendingDocument();
        return contents;
    }
};

} // namespace

TEST_F(OneDocumentPerFileTest, BothPanesShowOneDocumentWhateverTheFilesNameIsSpelled)
{
    PDFWindowController* window = newWindow();
    ASSERT_TRUE(QFile::link(pdfFile("a.pdf"), folder() + QStringLiteral("/link.pdf")));
    const QUrl spellings[] = {
        pdfURL("a.pdf"),
        QUrl::fromLocalFile(folder() + QStringLiteral("/./sub/../a.pdf")),
        QUrl::fromLocalFile(folder() + QStringLiteral("/link.pdf")),
        QUrl(pdfURL("a.pdf").toString() + QStringLiteral("#1")),
    };
    PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    const auto document = contents->primaryPDFView()->zvDocument();
    ASSERT_TRUE(document);
    for (const QUrl& url : spellings) {
        SCOPED_TRACE(qPrintable(url.toString()));
        contents->loadSecondaryDocument(pdfURL("b.pdf"));
        ASSERT_NE(contents->secondaryPDFView()->zvDocument(), document);
        contents->loadSecondaryDocument(url);
        EXPECT_EQ(contents->secondaryPDFView()->zvDocument(), document);
        EXPECT_EQ(document->pdfViews(), (QList<QObject*>{contents->primaryPDFView(), contents->secondaryPDFView()}));
        EXPECT_EQ(document->delegate(), contents->primaryPDFView());
    }
    // Loading the file a view shows already keeps its document, with its changes.
    document->setNumberOfAnnotationChanges(1);
    contents->primaryPDFView()->loadDocument(pdfURL("a.pdf"));
    EXPECT_EQ(contents->primaryPDFView()->zvDocument(), document);
    EXPECT_EQ(document->numberOfChanges(), 1);
    document->setNumberOfChanges(0);
}

// The fault this guards against: each pane read the file into a document of its own, the second
// save found the file written by the first, and one side's edits were lost.
TEST_F(OneDocumentPerFileTest, EditsInBothPanesAreSavedOnceIntoTheFile)
{
    ScriptedAlerts alerts;
    PDFSavingService& service = PDFSavingService::shared();
    service.installAsSaveHandler();
    PDFWindowController* window = newWindow();
    const QUrl url = fixtureCopy(QStringLiteral("outline.pdf"), QStringLiteral("shared.pdf"));
    PDFContents* contents = splitTab(window, url, url);
    ZVPDFView* paneA = contents->primaryPDFView();
    ZVPDFView* paneB = contents->secondaryPDFView();
    ASSERT_EQ(paneA->document(), paneB->document());

    NotificationLog log(QStringList{PDFView_DocumentAnnDidChange});
    drawSquare(paneA, 1, QRectF(72, 72, 144, 90));
    drawSquare(paneB, 1, QRectF(72, 300, 144, 90));
    EXPECT_EQ(paneA->zvDocument()->numberOfChanges(), 2);
    EXPECT_EQ(contents->title(), QStringLiteral("* shared"));
    // Each pane's tab, sidebars and bars hear of every change.
    ASSERT_EQ(log.entries.size(), 4u);
    EXPECT_EQ(log.entries[0].object, paneA);
    EXPECT_EQ(log.entries[1].object, paneB);
    // Each pane undoes its own edits.
    EXPECT_TRUE(paneA->undoManager()->canUndo());
    EXPECT_TRUE(paneB->undoManager()->canUndo());

    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.numberOfTasks() == 0; }, 20000));
    EXPECT_TRUE(alerts.shown.empty()) << qPrintable(alerts.shown.front().messageText);

    QString output;
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), url.toLocalFile()}, &output), 0)
        << qPrintable(output);
    EXPECT_EQ(squaresIn(url.toLocalFile(), 1), 2);
}

TEST_F(OneDocumentPerFileTest, TheLastViewToLetTheDocumentGoSavesItAndTakesItsDelegateOver)
{
    ScriptedAlerts alerts;
    RecordingSaver saves(RecordingSaver::Mode::takesEverySave);
    PDFWindowController* window = newWindow();
    PDFContents* first = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    // A tab of another window shows the file in its pane B.
    PDFWindowController* other = newWindow();
    PDFContents* second = splitTab(other, pdfURL("b.pdf"), pdfURL("a.pdf"));
    const auto document = first->primaryPDFView()->zvDocument();
    ASSERT_EQ(second->secondaryPDFView()->zvDocument(), document);
    drawSquare(first->primaryPDFView(), 0, QRectF(20, 20, 40, 40));
    drawSquare(second->secondaryPDFView(), 0, QRectF(80, 80, 40, 40));
    EXPECT_EQ(first->title(), QStringLiteral("* a"));
    EXPECT_EQ(second->title(), QStringLiteral("* b"));

    // The first tab closes: the document stays shown, unsaved, and its pages are still made by a
    // view that shows it.
    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    EXPECT_TRUE(saves.tasks.empty());
    EXPECT_EQ(document->pdfViews(), QList<QObject*>{second->secondaryPDFView()});
    EXPECT_EQ(document->delegate(), second->secondaryPDFView());
    EXPECT_EQ(document->numberOfChanges(), 2);

    // Pane B is given another file: now the document is let go by its last view, with both edits.
    second->loadSecondaryDocument(pdfURL("c.pdf"));
    ASSERT_EQ(saves.tasks.size(), 1u);
    EXPECT_EQ(saves.tasks[0].document, document);
    EXPECT_EQ(saves.tasks[0].numberOfChanges, 2);
    EXPECT_FALSE(document->pdfView());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(OneDocumentPerFileTest, ClosingATabWhosePanesShareAChangedDocumentAsksOnceAndSavesOnce)
{
    ScriptedAlerts alerts;
    RecordingSaver saves(RecordingSaver::Mode::takesEverySave);
    UserDefaults::standard().setValue(QStringLiteral("SavingPrompt"), 1);
    PDFWindowController* window = newWindow();
    PDFContents* contents = splitTab(window, pdfURL("a.pdf"), pdfURL("a.pdf"));
    drawSquare(contents->secondaryPDFView(), 0, QRectF(20, 20, 40, 40));
    EXPECT_TRUE(contents->hasChangesToPromptUser());

    alerts.answers = {0}; // Save
    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    EXPECT_EQ(alerts.shown.size(), 1u);
    ASSERT_EQ(saves.tasks.size(), 1u);
    EXPECT_EQ(saves.tasks[0].numberOfChanges, 1);
}

// "The tab lookup must see pane B too": a file shown only in pane B of a tab selects that tab.
TEST_F(OneDocumentPerFileTest, OpeningAFileShownInPaneBSelectsThatTab)
{
    PDFWindowController* window = newWindow();
    PDFContents* split = splitTab(window, pdfURL("b.pdf"), pdfURL("a.pdf"));
    PDFWindowController* other = newWindow();
    other->openPDFDocumentWithURL(pdfURL("c.pdf"), true, true);
    window->openPDFDocumentWithURL(pdfURL("d.pdf"), true, true);
    ASSERT_EQ(window->tabStripModel()->selectedIndex(), 1);

    EXPECT_EQ(other->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true), nullptr);
    EXPECT_EQ(window->tabStripModel()->getSelectedTabContents(), split);
    EXPECT_EQ(other->tabStripModel()->count(), 1);
    EXPECT_EQ(window->tabStripModel()->count(), 2);

    // Unsplit, pane B shows nothing: a new tab opens, and shows the document pane B kept.
    split->setSplitMode(PDFSplitViewMode::none);
    PDFContents* opened = other->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->primaryPDFView()->zvDocument(), split->secondaryPDFView()->zvDocument());
}

// An annotation added or removed through one view reaches the overlays and sidebars of the other.
TEST_F(OneDocumentPerFileTest, AnnotationEditsInOnePaneAreAnnouncedByTheOther)
{
    PDFWindowController* window = newWindow();
    PDFContents* contents = splitTab(window, pdfURL("a.pdf"), pdfURL("a.pdf"));
    ZVPDFView* paneA = contents->primaryPDFView();
    ZVPDFView* paneB = contents->secondaryPDFView();

    NotificationLog log(QStringList{QString::fromLatin1(kPDFViewAnnotationDidAddNotification),
                                    QString::fromLatin1(kPDFViewAnnotationDidRemoveNotification)});
    const auto square = drawSquare(paneA, 0, QRectF(20, 20, 40, 40));
    paneB->setSelectedAnn(square);
    paneA->removeAnnotation(square);
    // Announced once by each pane: pane B's announcement is not passed back.
    QStringList heard;
    for (const auto& entry : log.entries)
        heard << entry.name.left(entry.name.indexOf(QStringLiteral("Notification"))).mid(8)
                     + (entry.object == paneA   ? ":A"
                        : entry.object == paneB ? ":B"
                                                : ":?");
    heard.sort();
    EXPECT_EQ(heard, (QStringList{"AnnotationDidAdd:A", "AnnotationDidAdd:B", "AnnotationDidRemove:A",
                                  "AnnotationDidRemove:B"}));
    EXPECT_EQ(paneB->selectedAnn(), nullptr);
}

TEST_F(OneDocumentPerFileTest, ReloadShowsTheFileAnewInEveryViewAsOneDocument)
{
    FileChangeWatch::install();
    PDFWindowController* window = newWindow();
    PDFContents* contents = splitTab(window, pdfURL("a.pdf"), pdfURL("a.pdf"));
    drainEvents();
    const auto opened = contents->primaryPDFView()->zvDocument();
    ScriptedAlerts alerts;
    // Another program puts a new version in its place.
    const QString path = pdfFile("a.pdf");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_FALSE(zvtest::copyFixture(QStringLiteral("outline.pdf"), path).isEmpty());

    alerts.answers = {0}; // Reload
    FileChangeWatch::checkDocumentsOf(window);
    drainEvents();
    ASSERT_EQ(alerts.shown.size(), 1u);
    const auto reloaded = contents->primaryPDFView()->zvDocument();
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded, opened);
    EXPECT_EQ(contents->secondaryPDFView()->zvDocument(), reloaded);
    EXPECT_EQ(reloaded->pageCount(), 4);
}
