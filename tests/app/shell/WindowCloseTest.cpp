/*
 * Checks how windows and their tabs open, close and announce themselves, with alerts and file
 * panels answered from scripts instead of by a user. A test sets up windows and documents, queues
 * the answers, acts, then compares the notifications logged, the alerts shown and the tabs left.
 * Alert answers are button positions: 0 is Save, 1 Cancel, 2 Don't Save, and -1 a dismissal
 * without a button. Answers must be queued before the call that asks, because close() returns the
 * outcome directly. Notifications and destruction that come on a later turn are read after
 * drainEvents().
 */
#include "ShellTestSupport.h"

#include "VQNotificationCenter.h"
#include "foundation/FileNames.h"
#include "foundation/UserDefaults.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/ShellNotifications.h"
#include "tabwin/TabStripModel.h"

#include <QDir>
#include <QMainWindow>

#include <cstdio>

using namespace shelltest;

namespace {

class WindowCloseTest : public ShellTest {
protected:
    // Sets the change count directly instead of editing the document. A count above zero puts "* "
    // before the tab's title and makes closing ask; zero leaves the document unchanged. A null
    // result from opening is handed back to the caller.
    PDFContents* addDocument(PDFWindowController* window, const QString& name, qint64 changes = 0)
    {
        PDFContents* contents = window->openPDFDocumentWithURL(pdfURL(name), false, true);
        if (contents)
            contents->setNumberOfChanges(PDFContents::Pane::primary, changes);
        return contents;
    }
};

} // namespace

TEST_F(WindowCloseTest, DidCreateArrivesOnTheNextTurnWithTheCreatorsTabsInPlace)
{
    // The log starts before the window exists, so an announcement sent during creation would be
    // caught and fail the empty check below.
    NotificationLog log({PDFWindow_DidCreate});
    // Starts at -1 so that an observer that never ran cannot be mistaken for a window with no
    // tabs.
    int tabsWhenAnnounced = -1;
    NotificationCenter::defaultCenter().addObserver(
        service.get(),
        [&](const Notification& n) {
            tabsWhenAnnounced = static_cast<PDFWindowController*>(n.object)->tabStripModel()->count();
        },
        PDFWindow_DidCreate, nullptr);

    PDFWindowController* window = newWindow();
    addDocument(window, "a.pdf");
    addDocument(window, "b.pdf");
    EXPECT_TRUE(log.entries.empty());

    drainEvents();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].object, window);
    EXPECT_EQ(tabsWhenAnnounced, 2);
    // A second drain shows that the announcement is not repeated on a later turn.
    drainEvents();
    EXPECT_EQ(log.entries.size(), 1u);
    // The observer writes to a local variable through a reference, so it must not stay registered
    // after the test returns.
    NotificationCenter::defaultCenter().removeObserver(service.get(), PDFWindow_DidCreate, nullptr);
}

TEST_F(WindowCloseTest, ClosingTheOnlyTabAnnouncesTheWindowClosingOnce)
{
    PDFWindowController* window = newWindow();
    addDocument(window, "a.pdf");
    addDocument(window, "b.pdf");
    NotificationLog log({PDFWindow_ShouldClose});

    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    EXPECT_EQ(log.count(PDFWindow_ShouldClose), 0);

    // Index 0 again, because the remaining tab has moved into the closed one's place.
    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    ASSERT_EQ(log.count(PDFWindow_ShouldClose), 1);
    EXPECT_EQ(log.entries[0].object, window);

    // The window has no tab left and goes on a later turn, without announcing it again.
    drainEvents();
    EXPECT_TRUE(PDFWindowController::all().isEmpty());
    EXPECT_EQ(log.count(PDFWindow_ShouldClose), 1);
}

TEST_F(WindowCloseTest, TheLastTabAnnouncesEvenWhenItsPromptKeepsIt)
{
    UserDefaults::standard().setValue("SavingPrompt", 1);
    PDFWindowController* window = newWindow();
    addDocument(window, "a.pdf", 1);
    NotificationLog log({PDFWindow_ShouldClose});
    ScriptedAlerts alerts;
    alerts.answers = {1}; // Cancel

    EXPECT_FALSE(window->tabStripModel()->closeTabContentsAtIndex(0));
    // The announcement comes although Cancel keeps the tab, so an observer cannot take it as proof
    // that the window is going. Cancelling window->close() differs: there nothing is announced.
    EXPECT_EQ(log.count(PDFWindow_ShouldClose), 1);
    EXPECT_EQ(window->tabStripModel()->count(), 1);
}

// A document whose file name is not UTF-8 is named in its tab and in the question as the name
// shows, a byte that is not UTF-8 as U+FFFD.
TEST_F(WindowCloseTest, TheQuestionNamesAFileWhoseNameIsNotUtf8AsItShows)
{
    UserDefaults::standard().setValue("SavingPrompt", 1);
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The name is kept as bytes and passed to
    // ::rename, so that they reach the file system unchanged; the line break tests another
    // character that must survive.
    const QByteArray file = FileNames::bytesFromFileName(folder()) + "/we\nird \xff\xfe name.pdf";
    ASSERT_EQ(::rename(FileNames::bytesFromFileName(pdfFile("source.pdf")).constData(), file.constData()), 0);
    PDFWindowController* window = newWindow();
    PDFContents* contents =
        window->openPDFDocumentWithURL(FileNames::fileURLFromPath(FileNames::fileNameFromBytes(file)), false, true);
    ASSERT_NE(contents, nullptr);
    contents->setNumberOfChanges(PDFContents::Pane::primary, 1);
    // Each invalid byte becomes its own U+FFFD, so two bytes give two marks; the line break stays
    // and the extension is dropped. The tab adds "* " to this name, the question does not.
    const QString shown = QStringLiteral("we\nird \uFFFD\uFFFD name");
    EXPECT_EQ(contents->title(), QStringLiteral("* ") + shown);

    ScriptedAlerts alerts;
    alerts.answers = {1}; // Cancel
    EXPECT_FALSE(window->tabStripModel()->closeTabContentsAtIndex(0));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText,
              QStringLiteral("Do you want to save the changes made to the document \"%1\"?").arg(shown));
}

TEST_F(WindowCloseTest, WindowCloseAsksAboutChangedDocumentsFirstThenClosesTheRestLastFirst)
{
    UserDefaults::standard().setValue("SavingPrompt", 1);
    PDFWindowController* window = newWindow();
    window->openNewTab();
    addDocument(window, "changed.pdf", 3);
    addDocument(window, "clean.pdf");
    // Selects the start tab, so that seeing "* changed" selected during the alert proves that
    // closing brought the document forward before asking.
    window->tabStripModel()->selectTabContentsAt(0, true);

    std::vector<QString> closedOrder;
    for (int i = 0; i < window->tabStripModel()->count(); ++i) {
        TabContents* contents = window->tabStripModel()->getTabContentsAtIndex(i);
        // The title is copied now, because the tab is already being destroyed when the signal
        // arrives. That is also why the expected order still says "* changed" after the document
        // was saved.
        QObject::connect(contents, &QObject::destroyed,
                         [&closedOrder, title = contents->title()] { closedOrder.push_back(title); });
    }
    NotificationLog log({PDFWindow_ShouldClose});
    ScriptedAlerts alerts;
    alerts.answers = {0}; // Save
    QStringList selectedTitles;
    alerts.whenShown = [&selectedTitles](const ZVAlert&) { selectedTitles << frontmostSelectedTitle(); };

    EXPECT_TRUE(window->close());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, "Do you want to save the changes made to the document \"changed\"?");
    EXPECT_EQ(alerts.shown[0].informativeText, "Your changes will be lost if you don't save them!");
    EXPECT_EQ(alerts.shown[0].buttons, QStringList({"Save", "Cancel", "Don't Save"}));
    EXPECT_EQ(alerts.shown[0].escapeButton, 1) << "Escape and the close button answer Cancel";
    EXPECT_EQ(selectedTitles, QStringList({"* changed"}));
    EXPECT_EQ(log.count(PDFWindow_ShouldClose), 1);
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->window()->isVisible());

    drainEvents();
    // The tabs stood as New Tab, changed, clean. The changed one is asked about and closed first,
    // then the rest go from the end: clean, then New Tab.
    EXPECT_EQ(closedOrder, (std::vector<QString>{"* changed", "clean", "New Tab"}));
}

TEST_F(WindowCloseTest, ATabThatMovesIntoAClosedPlaceIsAskedByTheSecondPass)
{
    UserDefaults::standard().setValue("SavingPrompt", 1);
    PDFWindowController* window = newWindow();
    addDocument(window, "first.pdf", 1);
    addDocument(window, "second.pdf", 1);
    addDocument(window, "third.pdf");
    ScriptedAlerts alerts;
    // Closing "first" at index 0 moves "second" there, a place the first pass has already left.
    // The pass from the end then closes "third" without asking and reaches "second", which brings
    // the second alert.
    alerts.answers = {2, 2}; // Don't Save, twice
    QStringList selectedTitles;
    alerts.whenShown = [&selectedTitles](const ZVAlert&) { selectedTitles << frontmostSelectedTitle(); };

    EXPECT_TRUE(window->close());
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_TRUE(alerts.shown[0].messageText.contains("\"first\""));
    EXPECT_TRUE(alerts.shown[1].messageText.contains("\"second\""));
    // The first was asked while selected; the second only when the last-first pass reached it.
    EXPECT_EQ(selectedTitles[0], "* first");
}

TEST_F(WindowCloseTest, CancelInAnyPromptKeepsTheWindowWithTheTabsLeft)
{
    UserDefaults::standard().setValue("SavingPrompt", 1);
    struct Case {
        const char* name;
        std::deque<int> answers;
        int alertsShown;
        QStringList tabsLeft;
    };
    const std::vector<Case> cases = {
        {"cancel at the first changed tab", {1}, 1, {"* a", "* b", "c"}},
        {"cancel at the second changed tab", {2, 1}, 2, {"* b"}},
        // Escape, the alert's close button: never taken for "Don't Save".
        {"alert dismissed without a button", {-1}, 1, {"* a", "* b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFWindowController* window = newWindow();
        addDocument(window, "a.pdf", 1);
        addDocument(window, "b.pdf", 1);
        addDocument(window, "c.pdf");
        NotificationLog log({PDFWindow_ShouldClose});
        ScriptedAlerts alerts;
        alerts.answers.assign(c.answers.begin(), c.answers.end());

        const bool closed = window->close();
        EXPECT_EQ(int(alerts.shown.size()), c.alertsShown);
        if (c.tabsLeft.isEmpty()) {
            EXPECT_TRUE(closed);
            EXPECT_EQ(log.count(PDFWindow_ShouldClose), 1);
        } else {
            EXPECT_FALSE(closed);
            EXPECT_FALSE(window->isClosed());
            EXPECT_TRUE(window->isClosingTabByUser());
            // A close that was cancelled must not be announced, even when some tabs have already
            // gone.
            EXPECT_EQ(log.count(PDFWindow_ShouldClose), 0);
            EXPECT_EQ(tabTitles(window), c.tabsLeft);
        }
        // The cancelled window is still open here and has to go before the next case builds its
        // own from the same file names.
        closeAllWindows();
    }
}

TEST_F(WindowCloseTest, AChangedUntitledDocumentAsksForAPlaceAndCancellingThePanelKeepsIt)
{
    PDFWindowController* window = newWindow();
    PDFContents* untitled = window->newPDFDocument();
    untitled->setNumberOfChanges(PDFContents::Pane::primary, 2);
    ScriptedAlerts alerts;
    // One Save for each of the two close() calls below.
    alerts.answers = {0, 0};
    ScriptedPanels panels;
    // An empty URL stands for a cancelled panel. The close then fails and the change count stays
    // at 2, so the document still counts as unsaved on the next try.
    panels.answers = {QUrl()};

    EXPECT_FALSE(window->close());
    ASSERT_EQ(panels.saveRequests.size(), 1u);
    EXPECT_EQ(panels.saveRequests[0].allowedFileTypes, QStringList({"pdf", "PDF"}));
    EXPECT_EQ(panels.saveRequests[0].nameFieldStringValue, "Untitled");
    EXPECT_EQ(untitled->numberOfChanges(PDFContents::Pane::primary), 2);

    const QUrl chosen = QUrl::fromLocalFile(folder() + "/kept.pdf");
    panels.answers = {chosen};
    EXPECT_TRUE(window->close());
}

TEST_F(WindowCloseTest, AWindowWithoutTabsClosesAtOnce)
{
    PDFWindowController* window = newWindow();
    NotificationLog log({PDFWindow_ShouldClose});
    // Cleared first, so that the flag found set afterwards must come from closing the window.
    service->setOpenedWindowsChanged(false);

    EXPECT_TRUE(window->close());
    EXPECT_EQ(log.count(PDFWindow_ShouldClose), 1);
    EXPECT_TRUE(service->openedWindowsChanged());
}

TEST_F(WindowCloseTest, FilesDroppedOnAViewOpenOnlyInThatViewsWindow)
{
    PDFWindowController* first = newWindow();
    PDFWindowController* second = newWindow();
    first->openNewTab();
    second->openNewTab();
    // The folder has to exist, so that its drop is refused for being a folder and not for being
    // missing.
    QDir(folder()).mkdir("dropped-folder");

    struct Drop {
        const char* name;
        QObject* object;
        QVariantMap userInfo;
        QStringList firstTabs;
    };
    // The drops run in order on the same two windows, so each expectation includes what earlier
    // drops did. The first four must leave the first window's start tab alone; "mine" then
    // replaces it, and dropping it again adds no second tab. The "not a URL" case passes a plain
    // path where a QUrl is expected.
    const std::vector<Drop> drops = {
        {"no URL", first->window(), {}, {"New Tab"}},
        {"not a URL", first->window(), {{"URL", pdfFile("text.pdf")}}, {"New Tab"}},
        {"a folder", first->window(), {{"URL", QUrl::fromLocalFile(folder() + "/dropped-folder")}}, {"New Tab"}},
        {"another window's view", second->window(), {{"URL", pdfURL("other.pdf")}}, {"New Tab"}},
        {"this window's view", first->window(), {{"URL", pdfURL("mine.pdf")}}, {"mine"}},
        {"again", first->window(), {{"URL", pdfURL("mine.pdf")}}, {"mine"}},
    };
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.name);
        VQNotificationCenter::post(Global_UserDidDropFile, drop.object, drop.userInfo);
        EXPECT_EQ(tabTitles(first), drop.firstTabs);
    }
    // Of all the drops only the one on this window's view reached it, replacing its start tab.
    EXPECT_EQ(tabTitles(second), QStringList({"other"}));
}

TEST_F(WindowCloseTest, OpeningAFileShownInAnotherWindowSelectsItThere)
{
    PDFWindowController* first = newWindow();
    addDocument(first, "a.pdf");
    addDocument(first, "b.pdf");
    PDFWindowController* second = newWindow();
    second->openNewTab();
    ASSERT_EQ(PDFWindowController::main(), second);

    // Null tells the caller that no tab was opened here: the window already showing the file comes
    // to the front with that tab selected, and this one keeps its start tab.
    EXPECT_EQ(second->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true), nullptr);
    EXPECT_EQ(PDFWindowController::main(), first);
    EXPECT_EQ(first->tabStripModel()->selectedIndex(), 0);
    EXPECT_EQ(tabTitles(second), QStringList({"New Tab"}));

    // A selected start tab is replaced in place; a document tab is not.
    PDFContents* c = second->openPDFDocumentWithURL(pdfURL("c.pdf"), true, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(tabTitles(second), QStringList({"c"}));
    // The selected tab is now a document, so d gets a tab of its own, and c stays selected.
    second->openPDFDocumentWithURL(pdfURL("d.pdf"), true, false);
    EXPECT_EQ(tabTitles(second), QStringList({"c", "d"}));
    EXPECT_EQ(second->tabStripModel()->selectedIndex(), 0);

    // The tabs come grouped by window, in tab order within each: a and b from the first, c and d
    // from the second.
    const QList<TabContents*> all = PDFWindowController::allContents();
    QStringList titles;
    for (TabContents* contents : all)
        titles << contents->title();
    EXPECT_EQ(titles, QStringList({"a", "b", "c", "d"}));
}

TEST_F(WindowCloseTest, TheOpenPanelOpensOnlyWhatTheUserChose)
{
    PDFWindowController* window = newWindow();
    window->openNewTab();
    ScriptedPanels panels;
    // Answers are used in order: the first panel is cancelled and must leave the start tab, the
    // second gives a file that replaces it.
    panels.answers = {QUrl(), pdfURL("chosen.pdf")};

    window->openDocument();
    EXPECT_EQ(tabTitles(window), QStringList({"New Tab"}));
    window->openDocument();
    EXPECT_EQ(tabTitles(window), QStringList({"chosen"}));
    ASSERT_EQ(panels.openRequests.size(), 2u);
    EXPECT_EQ(panels.openRequests[0].allowedFileTypes, QStringList({"pdf", "PDF"}));
}
