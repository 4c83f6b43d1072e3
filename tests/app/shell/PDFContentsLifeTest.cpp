/*
 * Drives tabs through opening, changing, closing, saving and printing, and checks what becomes of
 * the tab, its documents and their files. Tests that need a real close open the tab in a window
 * and close it through the window's tab strip model, which brings up the save prompts. Scoped
 * doubles stand in for the user: they are created before the step that needs them, hand out queued
 * answers and record what was asked or handed over. The tests that look at saved bytes install the
 * real saving service instead and wait until its task count is zero before they read the file.
 */
#include "ShellTestSupport.h"

#include "TestSupport.h"
#include "app/RecordingSaver.h"
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFPrinting.h"
#include "pdfview/ZVPDFView.h"
#include "pdfview/ZVPrintPresenter.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabStripModel.h"
#include "tabwin/TabURL.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace shelltest;

namespace {

using zvtest::RecordingSaver;

class PDFContentsLifeTest : public ShellTest {
protected:
    // Writes into the shared defaults, so the tests call it before they build the tab whose
    // behaviour depends on the value. The key is converted from Latin-1, which plain ASCII names
    // survive unchanged.
    static void setSetting(const char* key, int value)
    {
        UserDefaults::standard().setValue(QString::fromLatin1(key), value);
    }

    // A tab on its own window with a changed document in each view.
    PDFContents* twoChangedDocuments(PDFWindowController* window, const QUrl& secondary = QUrl())
    {
        // The tab belongs to the window. After a successful close the returned pointer is good
        // only until the deferred deletion runs.
        PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
        contents->setSplitMode(PDFSplitViewMode::horizontal);
        // An empty URL means the caller has no wish of its own, and b.pdf is loaded.
        contents->loadSecondaryDocument(secondary.isEmpty() ? pdfURL("b.pdf") : secondary);
        // The counts differ on purpose: a save that arrives with 2 came from the primary document,
        // one with 3 from the secondary, so swapped or merged counts would show.
        contents->setNumberOfChanges(PDFContents::Pane::primary, 2);
        contents->setNumberOfChanges(PDFContents::Pane::secondary, 3);
        return contents;
    }
};

} // namespace

TEST_F(PDFContentsLifeTest, ATabForAFileHasItsNameAndURLAndShowsTheDocument)
{
    PDFContents contents(pdfURL("report.pdf"));
    // The title is the file name without its extension: report.pdf gives "report".
    EXPECT_EQ(contents.title(), QStringLiteral("report"));
    EXPECT_TRUE(tabURLMatches(contents.url(), pdfURL("report.pdf")));
    ASSERT_TRUE(contents.primaryPDFView()->zvDocument());
    EXPECT_EQ(contents.primaryPDFView()->zvDocument()->fileURL(), pdfURL("report.pdf"));
    // The secondary view exists from the start, but holds no document until one is loaded into it.
    EXPECT_FALSE(contents.secondaryPDFView()->document());
    EXPECT_FALSE(contents.isPagesEditingMode());
    // text.pdf has no outline.
    EXPECT_TRUE(contents.isSidebarHidden());
}

TEST_F(PDFContentsLifeTest, AnUnreadableFileKeepsTheTabWithTheNameItWasOpenedWith)
{
    const QString path = folder() + QStringLiteral("/broken.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and can be read, so the failure comes from its contents and not from a
    // missing path. Title and URL can then come only from the URL the tab was given, as there is
    // no document to ask.
    file.write("not a PDF at all");
    file.close();

    PDFContents contents(QUrl::fromLocalFile(path));
    EXPECT_EQ(contents.title(), QStringLiteral("broken"));
    EXPECT_TRUE(tabURLMatches(contents.url(), QUrl::fromLocalFile(path)));
    EXPECT_FALSE(contents.primaryPDFView()->document());
    drainEvents(); // the view's alert (silent in tests)
}

TEST_F(PDFContentsLifeTest, ANewDocumentIsUntitledWithoutURLAndOpensInThePagesEditor)
{
    // The log has to exist before the tab: the switch to the pages editor is posted while the
    // constructor runs, and a log made afterwards would count 0.
    NotificationLog log({PDFContents_PagesEditingModeDidChange});
    // The braces matter. With parentheses, contents(QUrl()) would be read as the declaration of a
    // function and no tab would be made.
    PDFContents contents{QUrl()};
    EXPECT_EQ(contents.title(), QStringLiteral("Untitled"));
    EXPECT_TRUE(contents.url().isNull());
    ASSERT_TRUE(contents.primaryPDFView()->zvDocument());
    EXPECT_TRUE(contents.isPagesEditingMode());
    EXPECT_EQ(log.count(PDFContents_PagesEditingModeDidChange), 1);

    // The editor can be left for the document: its toolbar shows with the tab.
    contents.view()->show();
    contents.toolbar()->show();
    // Found by object name, so renaming the button in the toolbar breaks this lookup and not the
    // compilation.
    auto* back = contents.toolbar()->findChild<QAbstractButton*>(QStringLiteral("closePagesEditor"));
    ASSERT_TRUE(back);
    back->click();
    EXPECT_FALSE(contents.isPagesEditingMode());
    // The log has been counting since before construction: one post for entering the editor, one
    // for leaving it.
    EXPECT_EQ(log.count(PDFContents_PagesEditingModeDidChange), 2);
}

TEST_F(PDFContentsLifeTest, TheTableOfContentsShowsForAnOutlineBeyondTheBookmarksFolderOrWhenAlwaysAsked)
{
    // One row is a file, the value of AlwaysShowSidebar and whether a fresh tab then shows its
    // sidebar. With the setting at 0 the outline decides; with 1 the sidebar shows even for
    // text.pdf, which has none.
    struct Case {
        const char* fixture;
        int alwaysShowSidebar;
        bool sidebarShown;
    };
    const Case cases[] = {
        {"outline.pdf", 0, true},
        {"text.pdf", 0, false},
        {"text.pdf", 1, true},
        // Every file the program saves has the bookmarks folder; it is not a table of contents.
        {"bookmarks-folder.pdf", 0, false},
        {"bookmarks-folder.pdf", 1, true},
        {"bookmarks-folder-outline.pdf", 0, true},
    };
    // Numbers the copies toc0.pdf to toc5.pdf, so rows that use the same fixture twice still work
    // on separate files.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Set in every pass, because a value left by the row before would decide this one: the
        // fourth row needs 0 right after the third has set 1.
        setSetting("AlwaysShowSidebar", c.alwaysShowSidebar);
        PDFContents contents(fixtureCopy(QString::fromLatin1(c.fixture), QStringLiteral("toc%1.pdf").arg(n++)));
        EXPECT_EQ(!contents.isSidebarHidden(), c.sidebarShown);
        // The mode is compared only for a visible sidebar; for a hidden one this test makes no
        // demand on it.
        if (c.sidebarShown) {
            EXPECT_EQ(contents.sidebarMode(), PDFSidebarMode::toc);
        }
    }
}

TEST_F(PDFContentsLifeTest, InASplitANewPrimaryDocumentLeavesTheSidebarAlone)
{
    PDFContents contents(pdfURL("a.pdf"));
    // The split has to come first, since setting a split mode hides the sidebar. Choosing the
    // bookmarks tab afterwards brings it back, which gives the visible sidebar this test wants to
    // see untouched.
    contents.setSplitMode(PDFSplitViewMode::vertical);
    contents.setSidebarMode(PDFSidebarMode::bookmarks); // shown, although split
    // Opened after the setup, whose own sidebar posts would otherwise make the log non-empty.
    NotificationLog log({PDFContents_SidebarVisibilityDidChange, PDFContents_SidebarModeDidChange});
    // outline.pdf is the fixture that opens the table of contents in an unsplit tab, so a missing
    // check for the split would show here as a post and a changed mode.
    contents.primaryPDFView()->loadDocument(fixtureCopy(QStringLiteral("outline.pdf"), QStringLiteral("o.pdf")));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(contents.isSidebarHidden());
    EXPECT_EQ(contents.sidebarMode(), PDFSidebarMode::bookmarks);
    // The sidebar stays as it is, but the tab's URL still follows the new primary document.
    EXPECT_TRUE(tabURLMatches(contents.url(), QUrl::fromLocalFile(folder() + QStringLiteral("/o.pdf"))));
}

TEST_F(PDFContentsLifeTest, TheTitleMarksChangesOfEitherDocumentButNamesThePrimaryOne)
{
    PDFContents contents(pdfURL("a.pdf"));
    // This file has an outline while a.pdf has none worth showing. If the tab looked at the wrong
    // document's outline, the sidebar would open and the check below would fail.
    contents.loadSecondaryDocument(fixtureCopy(QStringLiteral("outline.pdf"), QStringLiteral("second.pdf")));
    EXPECT_EQ(contents.title(), QStringLiteral("a"));
    // The secondary document's arrival changes neither the URL nor the sidebar.
    EXPECT_TRUE(tabURLMatches(contents.url(), pdfURL("a.pdf")));
    EXPECT_TRUE(contents.isSidebarHidden());

    // Annotation changes and page changes are set through separate counters, and either kind is
    // enough for the star. The name after the star stays that of the primary document, even when
    // only the secondary one has changed.
    contents.secondaryPDFView()->zvDocument()->setNumberOfAnnotationChanges(1);
    EXPECT_EQ(contents.title(), QStringLiteral("* a"));
    // Setting the total to 0 also takes back the annotation change made above, so the star goes.
    contents.secondaryPDFView()->zvDocument()->setNumberOfChanges(0);
    EXPECT_EQ(contents.title(), QStringLiteral("a"));
    contents.primaryPDFView()->zvDocument()->setNumberOfPageChanges(4);
    EXPECT_EQ(contents.title(), QStringLiteral("* a"));
}

TEST_F(PDFContentsLifeTest, WithoutThePromptSettingChangedFilesCloseWithoutAskingAndGoToTheSavingService)
{
    ScriptedAlerts alerts;
    // In place before the close, so that the saves are recorded here and a.pdf and b.pdf are not
    // written.
    RecordingSaver saves(RecordingSaver::Mode::takesEverySave);
    PDFWindowController* window = newWindow();
    PDFContents* contents = twoChangedDocuments(window);
    // SavingPrompt is left unset here. Both documents have files, so their changes can be saved
    // without a question.
    EXPECT_FALSE(contents->hasChangesToPromptUser());

    ASSERT_TRUE(
        window->tabStripModel()->closeTabContentsAtIndex(window->tabStripModel()->getIndexOfTabContents(contents)));
    EXPECT_TRUE(alerts.shown.empty());
    // An assertion that ends the test, because the lines below index the list. The primary
    // document is handed over first.
    ASSERT_EQ(saves.tasks.size(), 2u);
    EXPECT_EQ(saves.tasks[0].url, pdfURL("a.pdf"));
    EXPECT_EQ(saves.tasks[0].numberOfChanges, 2);
    EXPECT_EQ(saves.tasks[1].url, pdfURL("b.pdf"));
    EXPECT_EQ(saves.tasks[1].numberOfChanges, 3);
}

TEST_F(PDFContentsLifeTest, UnchangedDocumentsCloseWithoutAlertAndQueueNothing)
{
    // With the prompt switched on, the silence below can only come from the documents having no
    // changes.
    setSetting("SavingPrompt", 1);
    ScriptedAlerts alerts;
    RecordingSaver saves(RecordingSaver::Mode::takesEverySave);
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    contents->loadSecondaryDocument(pdfURL("b.pdf"));
    EXPECT_FALSE(contents->hasChangesToPromptUser());
    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(saves.tasks.empty());
}

TEST_F(PDFContentsLifeTest, ThePromptAnswersDecideWhatHappensToEachDocument)
{
    setSetting("SavingPrompt", 1);
    // One row is a run of answers and its outcome. The prompts come for the primary document
    // first: {0, 2} saves a.pdf with its 2 changes and drops b.pdf, so the expected counts are 2
    // and -1. A Cancel ends the run, which is why {1} expects a single alert.
    struct Case {
        const char* what;
        std::deque<int> answers; // 0 Save, 1 Cancel, 2 Don't Save
        bool closes;
        int alerts;
        qint64 primaryHanded;   // change count handed over for a.pdf; -1: not handed
        qint64 secondaryHanded; // the same for b.pdf
    };
    const Case cases[] = {
        {"save both", {0, 0}, true, 2, 2, 3},
        {"don't save either", {2, 2}, true, 2, -1, -1},
        {"save one, drop the other", {0, 2}, true, 2, 2, -1},
        {"cancel at the first", {1}, false, 1, -1, -1},
        // The first answer must not be carried out when the close is cancelled afterwards.
        {"don't save, then cancel", {2, 1}, false, 2, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAlerts alerts;
        alerts.answers.assign(c.answers.begin(), c.answers.end());
        PDFWindowController* window = newWindow();
        PDFContents* contents = twoChangedDocuments(window);
        ASSERT_TRUE(contents->hasChangesToPromptUser());
        // Both documents are held here across the close, so they can still be compared and asked
        // for their counts after the tab has let them go.
        const auto primary = contents->primaryPDFView()->zvDocument();
        const auto secondary = contents->secondaryPDFView()->zvDocument();

        // A new recorder for each row, so no save of an earlier row is counted again.
        RecordingSaver saves(RecordingSaver::Mode::takesEverySave);
        const bool closed = window->tabStripModel()->closeTabContentsAtIndex(0);
        EXPECT_EQ(closed, c.closes);
        // Ends the test on a wrong count, since the checks below index into the list of shown
        // alerts.
        ASSERT_EQ(int(alerts.shown.size()), c.alerts);
        EXPECT_EQ(alerts.shown[0].messageText,
                  QStringLiteral("Do you want to save the changes made to the document \"a\"?"));
        EXPECT_EQ(alerts.shown[0].informativeText, QStringLiteral("Your changes will be lost if you don't save them!"));
        EXPECT_EQ(alerts.shown[0].buttons, QStringList({"Save", "Cancel", "Don't Save"}));
        if (c.alerts > 1) {
            EXPECT_EQ(alerts.shown[1].messageText,
                      QStringLiteral("Do you want to save the changes made to the document \"b\"?"));
        }

        if (!c.closes) {
            // A cancelled close has to leave everything as it was, whatever was answered before
            // it: in the last row a.pdf was given up with Don't Save, yet it keeps its 2 changes
            // and the star in the title.
            EXPECT_TRUE(saves.tasks.empty());
            EXPECT_EQ(primary->numberOfChanges(), 2);
            EXPECT_EQ(secondary->numberOfChanges(), 3);
            EXPECT_EQ(contents->title(), QStringLiteral("* a"));
        } else {
            qint64 primaryHanded = -1;
            qint64 secondaryHanded = -1;
            // Files each save under the document it belongs to, whatever the order of arrival. A
            // document that was not handed over keeps -1, which is distinct from a save with 0
            // changes.
            for (const auto& entry : saves.tasks)
                (entry.document == primary ? primaryHanded : secondaryHanded) = entry.numberOfChanges;
            EXPECT_EQ(primaryHanded, c.primaryHanded);
            EXPECT_EQ(secondaryHanded, c.secondaryHanded);
        }
        // After a cancelled row the tab is still open with two changed documents, and closing the
        // window asks about both again. Don't Save is queued for them so that the window can go
        // before the next row.
        alerts.answers = {2, 2, 2, 2};
        closeAllWindows();
    }
}

TEST_F(PDFContentsLifeTest, AChangedUntitledDocumentAlwaysAsksAndSavesWhereTheUserChose)
{
    ScriptedAlerts alerts;
    ScriptedPanels panels;
    RecordingSaver saves(RecordingSaver::Mode::takesEverySave);
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->newPDFDocument();
    const auto document = contents->primaryPDFView()->zvDocument();
    contents->setNumberOfChanges(PDFContents::Pane::primary, 1);
    EXPECT_TRUE(contents->hasChangesToPromptUser()); // SavingPrompt is 0

    // Save, then the panel is cancelled: the tab stays, nothing is saved, no file is set.
    alerts.answers = {0};
    // A null URL plays the cancelled save panel.
    panels.answers = {QUrl()};
    EXPECT_FALSE(window->tabStripModel()->closeTabContentsAtIndex(0));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText,
              QStringLiteral("Do you want to save the changes made to the document \"Untitled\"?"));
    ASSERT_EQ(panels.saveRequests.size(), 1u);
    EXPECT_EQ(panels.saveRequests[0].allowedFileTypes, QStringList({"pdf", "PDF"}));
    EXPECT_TRUE(saves.tasks.empty());
    // The document must not end up with a file after the cancelled panel, or the next close would
    // treat it as one that already has a place to go.
    EXPECT_TRUE(document->fileURL().isEmpty());

    // Save into a chosen file: the document is handed over with that file.
    const QUrl chosen = QUrl::fromLocalFile(folder() + QStringLiteral("/new.pdf"));
    // Assigning replaces the whole queue, so nothing from the first attempt can answer the second.
    // The first attempt has left the tab at index 0, still changed.
    alerts.answers = {0};
    panels.answers = {chosen};
    EXPECT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    ASSERT_EQ(saves.tasks.size(), 1u);
    // It is the very same document object that goes to the saver, now with the chosen file as its
    // URL.
    EXPECT_EQ(saves.tasks[0].document, document);
    EXPECT_EQ(saves.tasks[0].url, chosen);
}

TEST_F(PDFContentsLifeTest, AnUntitledDocumentSavedBeforeACancelKeepsNoFile)
{
    setSetting("SavingPrompt", 1);
    ScriptedAlerts alerts;
    ScriptedPanels panels;
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->newPDFDocument();
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    contents->loadSecondaryDocument(pdfURL("b.pdf"));
    contents->setNumberOfChanges(PDFContents::Pane::primary, 1);
    contents->setNumberOfChanges(PDFContents::Pane::secondary, 1);
    const auto untitled = contents->primaryPDFView()->zvDocument();

    // Save for the untitled document, whose panel then yields chosen.pdf, and Cancel for b.pdf.
    // The cancel comes after a file was already picked, so this catches a choice written into the
    // document before all the answers are in.
    alerts.answers = {0, 1};
    panels.answers = {QUrl::fromLocalFile(folder() + QStringLiteral("/chosen.pdf"))};
    EXPECT_FALSE(window->tabStripModel()->closeTabContentsAtIndex(0));
    EXPECT_TRUE(untitled->fileURL().isEmpty());
    // Still counted as changed, so a later close will ask about it again.
    EXPECT_EQ(untitled->numberOfChanges(), 1);
    alerts.answers = {2, 2};
}

TEST_F(PDFContentsLifeTest, ClosingLetsTheDocumentsGoAndDropsTheTabsRegistrations)
{
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    // The view may be destroyed together with the tab. QPointer turns null when that happens, so
    // the check further down does not touch a dead widget.
    QPointer<ZVPDFView> view = contents->primaryPDFView();
    // Holding the document keeps it alive past the close, so that it can be asked whether it still
    // points at a view.
    const auto document = view->zvDocument();
    // Taken while the tab is still open, because the closed tab is expected to keep showing this
    // name although its documents have gone.
    const QString title = contents->title();
    QPointer<PDFContents> closing = contents;
    NotificationLog log(QStringList{PDFContents_SidebarVisibilityDidChange});
    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    EXPECT_FALSE(document->pdfView());
    EXPECT_TRUE(log.entries.empty());
    ASSERT_TRUE(closing); // deleted on a later turn
    EXPECT_EQ(closing->title(), title);
    // A view that outlives the tab for a moment reports to no one.
    if (view) {
        view->loadDocument(pdfURL("b.pdf"));
        EXPECT_TRUE(log.entries.empty());
    }
    // Lets the deferred deletion of the tab run inside the test.
    drainEvents();
}

TEST_F(PDFContentsLifeTest, AClosedTabsChangedDocumentIsSavedIntoItsFile)
{
    PDFSavingService& service = PDFSavingService::shared();
    // From here on the changed documents of closed tabs go to the real service, which writes the
    // file.
    service.installAsSaveHandler();
    PDFWindowController* window = newWindow();
    const QUrl url = fixtureCopy(QStringLiteral("outline.pdf"), QStringLiteral("annotated.pdf"));
    PDFContents* contents = window->openPDFDocumentWithURL(url, true, true);
    ZVPDFView* view = contents->primaryPDFView();
    const auto page = view->document()->pageAtIndex(1);
    page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(72, 72, 144, 90)));
    // The annotation was put on the page directly, behind the view's back. This call tells the
    // view, and with it the document's change count and the title's star.
    view->annotationsChangedOnPage(page);
    ASSERT_GT(view->zvDocument()->numberOfChanges(), 0);
    EXPECT_EQ(contents->title(), QStringLiteral("* annotated"));

    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    // The close returns before the file is finished. The wait turns the event loop and gives up
    // after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.numberOfTasks() == 0; }, 20000));

    QString output;
    // The qpdf program has to be installed. Its exit code 0 from --check means that it found
    // neither errors nor warnings in the written file.
    EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), url.toLocalFile()}, &output), 0)
        << qPrintable(output);
    PDFError error;
    const auto reread = PDFDocument::documentWithFile(url.toLocalFile(), &error);
    ASSERT_TRUE(reread) << qPrintable(error.message);
    ASSERT_EQ(reread->pageCount(), 4);
    // The comparison adds 1 for each square. Exactly one on the second page means that the
    // annotation was written, and not written twice; the page count above shows that the other
    // pages were kept.
    int squares = 0;
    for (const auto& annotation : reread->pageAtIndex(1)->annotations())
        squares += annotation->type() == QStringLiteral("Square");
    EXPECT_EQ(squares, 1);
}

TEST_F(PDFContentsLifeTest, SaveAsGivesTheTabTheNewFileOnlyOnceItIsWritten)
{
    // File > Save As...: the tab takes the new file's name, path and tooltip once the file is
    // there; a save that writes nothing (here below a regular file, which not even root can make)
    // leaves the tab with its own file, still changed, and the next Save goes into that.
    PDFSavingService& service = PDFSavingService::shared();
    service.installAsSaveHandler();
    const QString blocker = QFileInfo(fixtureCopy(QStringLiteral("text.pdf"), QStringLiteral("blocker")).toLocalFile())
                                .absoluteFilePath();
    const struct {
        const char* name;
        QString chosen;
        bool written;
    } cases[] = {
        {"written", folder() + QStringLiteral("/written copy.pdf"), true},
        {"writes nothing", blocker + QStringLiteral("/copy-elsewhere.pdf"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDFWindowController* window = newWindow();
        // The row's name becomes the file's name, "writes nothing" giving writes-nothing.pdf, so
        // each row has its own file and its own title to expect.
        const QString stem = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QUrl url = fixtureCopy(QStringLiteral("text.pdf"), stem + QStringLiteral(".pdf"));
        PDFContents* contents = window->openPDFDocumentWithURL(url, true, true);
        ZVPDFView* view = contents->primaryPDFView();
        const auto page = view->document()->pageAtIndex(0);
        page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(72, 72, 144, 90)));
        view->annotationsChangedOnPage(page);
        auto* tabBar = window->window()->findChild<QTabBar*>();
        ASSERT_TRUE(tabBar);
        // Tooltip and bytes are taken before Save As, as the state that a failed save has to leave
        // behind.
        const QString ownTooltip = tabBar->tabToolTip(0);
        const QByteArray ownBytes = zvtest::fileBytes(url.toLocalFile());

        ScriptedPanels panels;
        ScriptedAlerts alerts;
        panels.answers.push_back(QUrl::fromLocalFile(c.chosen));
        window->PDF_saveDocumentAs();
        ASSERT_EQ(panels.saveRequests.size(), 1u);
        // The service reports the end of its work before the tab need have heard of it; the events
        // drained afterwards bring the tab up to date before it is checked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.numberOfTasks() == 0; }, 20000));
        drainEvents();

        // What the tab should show now: the chosen file's name without extension if it was
        // written, otherwise its own name as before.
        const QString shownAs = c.written ? QStringLiteral("written copy") : stem;
        const QString file = c.written ? c.chosen : url.toLocalFile();
        EXPECT_EQ(QFile::exists(c.chosen), c.written);
        // The failed write is reported once, the successful one not at all.
        EXPECT_EQ(alerts.shown.size(), c.written ? 0u : 1u);
        // A tab whose changes are not in its file says so.
        EXPECT_EQ(contents->title(), (c.written ? QString() : QStringLiteral("* ")) + shownAs);
        EXPECT_TRUE(tabURLMatches(contents->url(), QUrl::fromLocalFile(file))) << qPrintable(contents->url());
        EXPECT_EQ(tabBar->tabToolTip(0), c.written ? shownAs + QLatin1Char('\n') + file : ownTooltip);
        EXPECT_EQ(view->zvDocument()->numberOfChanges() > 0, !c.written);
        if (!c.written) {
            // The failed save must not have touched the tab's own file either.
            EXPECT_EQ(zvtest::fileBytes(url.toLocalFile()), ownBytes);
            // Save goes into the tab's own file.
            window->PDF_saveDocument();
            ASSERT_TRUE(QTest::qWaitFor([&] { return service.numberOfTasks() == 0; }, 20000));
            // The square has now reached the file, so the bytes differ from those read at the
            // start, and the count of changes returns to 0.
            EXPECT_NE(zvtest::fileBytes(url.toLocalFile()), ownBytes);
            EXPECT_EQ(view->zvDocument()->numberOfChanges(), 0);
        }
        closeAllWindows();
    }
}

TEST_F(PDFContentsLifeTest, ASelectedTabGivesItsSelectedViewTheFocusOnTheNextTurn)
{
    PDFWindowController* window = newWindow();
    PDFContents* first = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    PDFContents* second = window->openPDFDocumentWithURL(pdfURL("b.pdf"), true, true);
    QApplication::setActiveWindow(window->window());
    // Qt reports a focus widget only for the active window, so without this wait the checks could
    // meet a null pointer.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), second->primaryPDFView());

    window->tabStripModel()->selectTabContentsAt(0, true);
    // Whatever the toolkit did with the focus of the view that went, the tab gives it.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // The tab gives the focus on a later turn of the event loop; checking right after the
    // selection would be too early.
    drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), first->primaryPDFView());
}

namespace {

// Answers the print panel with a PDF file to print to and lets the job run on its own, as the
// progress window does.
class UnwatchedPrintPresenter : public ZVPrintPresenter {
public:
    // Installs itself as the current presenter and keeps the one it replaced, which the destructor
    // puts back. Several of them would therefore have to be destroyed in the reverse order of
    // their making.
    explicit UnwatchedPrintPresenter(QString output)
        : m_output(std::move(output))
        , m_previous(ZVPrintPresenter::setCurrent(this))
    {
    }
    ~UnwatchedPrintPresenter() override { ZVPrintPresenter::setCurrent(m_previous); }

    bool runPrintPanel(QPrinter& printer, QWidget*, int, int, const QString&) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_output);
        printer.setResolution(150);
        // True stands for the user's confirmation, and the job goes ahead with the printer as set
        // up here.
        return true;
    }
    // Returns at once instead of blocking until the job ends, so the test can close the tab in the
    // middle of the print.
    void showProgress(PDFPrintJob& printJob, QWidget*) override
    {
        job = &printJob;
        // The connection lives as long as the job, but the lambda writes into this presenter, so
        // the presenter has to outlive the job's finish. The test makes sure by waiting for it.
        QObject::connect(&printJob, &PDFPrintJob::finished, &printJob, [this](bool ok) {
            finished = true;
            succeeded = ok;
        });
    }

    // Does not own the job; it turns null when the job is deleted, which the test uses to see that
    // the job is gone.
    QPointer<PDFPrintJob> job;
    bool finished = false;
    bool succeeded = false;

private:
    QString m_output;
    ZVPrintPresenter* m_previous;
};

} // namespace

TEST_F(PDFContentsLifeTest, ClosingATabStopsItsPrint)
{
    // Enough pages that the print is still running when the tab closes.
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    const int pages = 400;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(i + 4) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    // One filled rectangle of 572 by 752 points from (20, 20), which leaves a margin of 20 on
    // every side of the 612 by 792 page. All pages share this one stream.
    const QByteArray drawing = "0.8 0.1 0.1 rg 20 20 572 752 re f";
    // Length counts the drawing's bytes alone, without the line break before endstream.
    objects.push_back("<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
    const QString path = folder() + QStringLiteral("/long.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zvtest::assemblePDF(objects));
    file.close();

    ScriptedAlerts alerts;
    UnwatchedPrintPresenter presenter(folder() + QStringLiteral("/printed.pdf"));
    PDFWindowController* window = newWindow();
    PDFContents* contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
    drainEvents();
    ASSERT_TRUE(contents->primaryPDFView()->document());
    contents->primaryPDFView()->printWithAnnotations(true);
    ASSERT_TRUE(presenter.job);
    // A job that had already ended would make the cancellation below meaningless, so the test
    // stops here in that case.
    ASSERT_TRUE(presenter.job->isRunning());

    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    // The job outlives its tab for a while: the close asks it to stop and does not wait for it.
    ASSERT_TRUE(presenter.job);
    EXPECT_TRUE(presenter.job->wasCancelled());
    // It ends after the page it is on, unsuccessfully and without an alert.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.finished; }, 30000));
    EXPECT_FALSE(presenter.succeeded);
    drainEvents();
    EXPECT_FALSE(presenter.job);
    // The streamed messages are evaluated only when the check fails, that is, when there is an
    // alert, so front() is not called on an empty list.
    EXPECT_TRUE(alerts.shown.empty()) << qPrintable(alerts.shown.front().messageText) << " "
                                      << qPrintable(alerts.shown.front().informativeText);
}
