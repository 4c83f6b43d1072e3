/*
 * Checks how the open windows are stored in the settings, brought back at launch, and kept current
 * by a periodic save, by quitting and by closing the last window. A test opens windows or writes a
 * list by hand, lets the service save or restore, then reads back the stored list or the live
 * windows. The stored form is a list of maps, one for a window, holding its tabs, the selected
 * index and a frame string. Settings are shared between service and test, so keys must be set
 * before the launch that reads them, and the event loop is drained before checking work left for a
 * later turn. The last tests cover the frame string and on-screen placement without a window.
 */
#include "ShellTestSupport.h"

#include "support/ZVBookmarkData.h"
#include "foundation/UserDefaults.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/ShellNotifications.h"
#include "shell/WindowFrameString.h"
#include "tabwin/TabStripModel.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QMainWindow>
#include <QTest>

using namespace shelltest;

namespace {

// Settings key of the stored list. Removing it and then looking for it again is how the tests
// below tell a save that wrote from one that did not.
const QString kList = QStringLiteral("LastOpenedWindows");

// Builds stored records by hand, so that a test can give the restore a list with one chosen flaw.
class WindowListTest : public ShellTest {
protected:
    // Encodes the URLs as bookmark data and wraps each byte array in a variant of its own, which
    // is the element type a QVariantList holds.
    QVariant urlItems(const QList<QUrl>& urls)
    {
        QVariantList items;
        for (const QByteArray& item : ZVBookmarkDataFromURLs(urls))
            items.append(item);
        return items;
    }

    // A document tab's record. With two URLs the first belongs to the primary pane and the second
    // to the secondary one. The default split mode 0 comes back as PDFSplitViewMode::none.
    QVariantMap documentTab(const QList<QUrl>& urls, int splitMode = 0)
    {
        return {{"IsNewTab", false}, {"SplitMode", splitMode}, {"URLs", urlItems(urls)}};
    }

    // The index and the frame are variants so that a case can pass the wrong type, such as the
    // string "0" or the number 17. The default frame is an empty string, which ZVRectFromString
    // reads as no frame.
    static QVariantMap windowRecord(const QVariantList& tabs, const QVariant& selectedIndex = 0,
                                    const QVariant& frame = QString())
    {
        return {{"Tabs", tabs}, {"SelectedIndex", selectedIndex}, {"Frame", frame}};
    }

    void launchWithList(const QVariant& list)
    {
        UserDefaults::standard().setValue("LaunchWith", 1);
        UserDefaults::standard().setValue(kList, list);
        service->applicationDidFinishLaunching();
        drainEvents();
    }
};

} // namespace

TEST_F(WindowListTest, TheRecordListsTheFrontWindowLastWithItsTabsSelectionAndFrame)
{
    PDFWindowController* back = newWindow();
    back->openNewTab();
    // With false as the second argument the document opens beside the start tab, not in its place,
    // so it stands at index 1.
    PDFContents* split = back->openPDFDocumentWithURL(pdfURL("a.pdf"), false, true);
    split->loadSecondaryDocument(pdfURL("b.pdf"));
    split->setSplitMode(PDFSplitViewMode::vertical);
    back->newPDFDocument(); // untitled and selected: not recorded, so the tab before it is
    back->window()->setGeometry(40, 50, 700, 500);
    PDFWindowController* front = newWindow();
    front->openPDFDocumentWithURL(pdfURL("c.pdf"), true, true);
    // Records run from back to front, so raising this window puts its record at list[1].
    front->makeKeyAndOrderFront();

    service->saveLastOpenedWindows();
    const QVariantList list = storedWindowList();
    // Fatal on a wrong size, because the lines below index into the list.
    ASSERT_EQ(list.size(), 2);

    const QVariantMap backRecord = list[0].toMap();
    const QVariantList backTabs = backRecord["Tabs"].toList();
    ASSERT_EQ(backTabs.size(), 2);
    // Comparing the whole map also proves that a start tab's record has no split mode or URLs.
    EXPECT_EQ(backTabs[0].toMap(), (QVariantMap{{"IsNewTab", true}}));
    const QVariantMap docTab = backTabs[1].toMap();
    EXPECT_EQ(docTab["IsNewTab"], QVariant(false));
    // The mode is stored as a plain integer; vertical is 2.
    EXPECT_EQ(docTab["SplitMode"].toInt(), 2);
    // Compared as decoded URLs, so the test does not depend on the bytes of a bookmark. The
    // primary pane's URL comes first.
    EXPECT_EQ(ZVURLsFromBookmarkData(docTab["URLs"].toList()), (QList<QUrl>{pdfURL("a.pdf"), pdfURL("b.pdf")}));
    // Three tabs were open: the start tab at 0, the split document at 1 and the untitled one at 2.
    // The selected tab 2 has no record, so the index falls back to 1, which is valid in the stored
    // list of two.
    EXPECT_EQ(backRecord["SelectedIndex"].toInt(), 1);
    EXPECT_EQ(ZVRectFromString(backRecord["Frame"].toString()), QRect(40, 50, 700, 500));

    const QVariantList frontTabs = list[1].toMap()["Tabs"].toList();
    ASSERT_EQ(frontTabs.size(), 1);
    EXPECT_EQ(ZVURLsFromBookmarkData(frontTabs[0].toMap()["URLs"].toList()), QList<QUrl>{pdfURL("c.pdf")});
}

// Saves with one service, then starts a second one over the same settings folder. What comes back
// therefore has to have gone through the file.
TEST_F(WindowListTest, WindowsComeBackFromTheSettingsFileAtTheNextLaunch)
{
    PDFWindowController* back = newWindow();
    back->openNewTab();
    PDFContents* split = back->openPDFDocumentWithURL(pdfURL("a.pdf"), false, true);
    split->loadSecondaryDocument(pdfURL("b.pdf"));
    split->setSplitMode(PDFSplitViewMode::horizontal);
    // Selects the start tab, so that a restore that merely left the last opened tab selected would
    // fail.
    back->tabStripModel()->selectTabContentsAt(0, true);
    back->window()->setGeometry(30, 40, 640, 480);
    PDFWindowController* front = newWindow();
    front->openPDFDocumentWithURL(pdfURL("c.pdf"), false, true);
    front->window()->setGeometry(60, 70, 600, 400);
    front->makeKeyAndOrderFront();
    service->saveLastOpenedWindows();
    // The value 1 asks the launch to restore the stored windows; with 0 the stored list is
    // ignored.
    UserDefaults::standard().setValue("LaunchWith", 1);
    // The settings must reach the file before the storage folder is set again below, since the
    // second run reads them from there.
    UserDefaults::standard().synchronize();
    // Comes after the save, so the list still has both windows. It also leaves no old window to be
    // counted among the restored ones.
    closeAllWindows();

    // A new run: the settings are read back from the file.
    service = std::make_unique<GlobalService>(recordingServices(&launchLog));
    // The handler belongs to the service object, so a new service needs its own. An empty one lets
    // a quit request pass without effect.
    service->setQuitHandler([] {});
    UserDefaults::standard().setStorageFolder(folder() + "/settings");
    // Made before the launch, so that it also hears what the launch itself posts.
    NotificationLog log({PDFContents_SidebarVisibilityDidChange, PDFContents_SplitModeDidChange});
    service->applicationDidFinishLaunching();
    // The restoring flag is already down when the launch returns, although split modes and frames
    // are still to come.
    EXPECT_FALSE(service->isRestoringLastOpenedWindows());
    // Split modes and frames follow on the next turn. (Each document's arrival has set its
    // tab's sidebar already.)
    EXPECT_EQ(log.count(PDFContents_SplitModeDidChange), 0);
    // Drops what the launch posted, so that the order checked below is that of the later turn
    // alone.
    log.entries.clear();
    drainEvents();

    const QList<PDFWindowController*> windows = PDFWindowController::all();
    // The windows are created in the order of the records, so windows[0] is the one that was at
    // the back.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(tabTitles(windows[0]), QStringList({"New Tab", "a"}));
    EXPECT_EQ(windows[0]->tabStripModel()->selectedIndex(), 0);
    EXPECT_EQ(windows[0]->window()->geometry(), QRect(30, 40, 640, 480));
    EXPECT_EQ(tabTitles(windows[1]), QStringList({"c"}));
    EXPECT_EQ(windows[1]->window()->geometry(), QRect(60, 70, 600, 400));
    // The window that was in front is shown last.
    EXPECT_EQ(PDFWindowController::main(), windows[1]);

    auto* restored = qobject_cast<PDFContents*>(windows[0]->tabStripModel()->getTabContentsAtIndex(1));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->splitMode(), PDFSplitViewMode::horizontal);
    EXPECT_TRUE(restored->isSidebarHidden());
    EXPECT_EQ(restored->paneURL(PDFContents::Pane::secondary), pdfURL("b.pdf"));
    QStringList posted;
    // Other tabs may post the same notifications, so the entries are narrowed to the restored
    // split document.
    for (const NotificationLog::Entry& entry : log.entries)
        if (entry.object == restored)
            posted << entry.name;
    // One notification of each kind, the sidebar's before the split's.
    EXPECT_EQ(posted, QStringList({PDFContents_SidebarVisibilityDidChange, PDFContents_SplitModeDidChange}));
    // Restoring is not a change of the list.
    EXPECT_FALSE(service->openedWindowsChanged());
}

// Runs one stored list after another through a fresh service. The table shows how far a flaw
// reaches: a single tab, the tabs of a window, or the whole list.
TEST_F(WindowListTest, StaleOrMalformedRecordsAreSkippedCleanly)
{
    const QUrl a = pdfURL("a.pdf");
    const QUrl b = pdfURL("b.pdf");
    // Nothing here creates a file at this path, so its bookmark stands for a document that is
    // gone.
    const QUrl gone = QUrl::fromLocalFile(folder() + "/deleted.pdf");
    struct Case {
        const char* name;
        QVariant list;
        QList<QStringList> windows; // tab titles per window; empty: restore refused
    };
    const QVariantMap startTab{{"IsNewTab", true}};
    // An entry of the list that is not a record refuses the whole restore, good windows included.
    // A wrong type in Tabs or SelectedIndex, or a non-record among the tabs, costs the window its
    // tabs and leaves a start tab. A bad tab record costs that tab alone: of three tabs with two
    // bad ones, "a" remains. Values of the right type but out of range are tolerated: split mode 7
    // opens "a" unsplit, and index 9 keeps both tabs. A file already open in an earlier window is
    // not opened twice.
    const std::vector<Case> cases = {
        {"nothing stored", QVariant(), {}},
        {"not a list", QStringLiteral("windows"), {}},
        {"an empty list", QVariantList{}, {}},
        {"a list of strings", QVariantList{"a", "b"}, {}},
        {"one window that is not a record", QVariantList{windowRecord({startTab}), 5}, {}},
        {"a window that had only untitled documents",
         QVariantList{windowRecord({}, 0, "{{10, 10}, {400, 300}}")},
         {{"New Tab"}}},
        {"tabs that are not a list", QVariantList{QVariantMap{{"Tabs", "x"}, {"SelectedIndex", 0}}}, {{"New Tab"}}},
        {"selected index not an integer", QVariantList{windowRecord({documentTab({a})}, "0")}, {{"New Tab"}}},
        {"tabs holding a non-record", QVariantList{windowRecord({documentTab({a}), 3})}, {{"New Tab"}}},
        {"IsNewTab missing or not Boolean",
         QVariantList{windowRecord({QVariantMap{{"IsNewTab", 1}}, QVariantMap{}, documentTab({a})})},
         {{"a"}}},
        {"URLs not data",
         QVariantList{windowRecord({QVariantMap{{"IsNewTab", false}, {"SplitMode", 0}, {"URLs", QVariantList{"x"}}}})},
         {{"New Tab"}}},
        {"URLs empty", QVariantList{windowRecord({documentTab({})})}, {{"New Tab"}}},
        {"URLs garbage bytes",
         QVariantList{windowRecord({QVariantMap{
             {"IsNewTab", false}, {"SplitMode", 0}, {"URLs", QVariantList{QByteArray("\xff\xfe rm -rf")}}}})},
         {{"New Tab"}}},
        {"a file deleted since", QVariantList{windowRecord({documentTab({gone}), documentTab({b})})}, {{"b"}}},
        {"split mode not an integer",
         QVariantList{windowRecord({QVariantMap{{"IsNewTab", false}, {"SplitMode", "1"}, {"URLs", urlItems({a})}}})},
         {{"New Tab"}}},
        {"split mode out of range", QVariantList{windowRecord({documentTab({a, b}, 7)})}, {{"a"}}},
        {"selected index out of range",
         QVariantList{windowRecord({startTab, documentTab({a})}, 9)},
         {{"New Tab", "a"}}},
        {"the same file in two windows",
         QVariantList{windowRecord({documentTab({a})}), windowRecord({documentTab({a}), startTab})},
         {{"a"}, {"New Tab"}}},
        {"frames that are not frames",
         QVariantList{windowRecord({startTab}, 0, "{{1, 2}, {0, 5}}"), windowRecord({startTab}, 0, 17),
                      windowRecord({startTab}, 0, "{{nan, 2}, {3, 5}}")},
         {{"New Tab"}, {"New Tab"}, {"New Tab"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launchLog.clear();
        // A new service for each case, so that flags left by the previous restore cannot affect
        // this one.
        service = std::make_unique<GlobalService>(recordingServices(&launchLog));
        service->setQuitHandler([] {});
        // An invalid variant means that the key is absent, which differs from storing an empty
        // value under it.
        if (c.list.isValid())
            UserDefaults::standard().setValue(kList, c.list);
        else
            UserDefaults::standard().removeValue(kList);
        UserDefaults::standard().setValue("LaunchWith", 1);

        // Called directly and not through the launch, which would open a start window after a
        // refusal. Here a refused list shows as false and no windows.
        const bool restored = service->restoreLastOpenedWindows();
        // Split modes and frames are applied on a later turn, so the checks have to wait for it.
        drainEvents();
        EXPECT_EQ(restored, !c.windows.isEmpty());
        EXPECT_FALSE(service->isRestoringLastOpenedWindows());
        const QList<PDFWindowController*> windows = PDFWindowController::all();
        ASSERT_EQ(windows.size(), c.windows.size());
        // Even with a stored index of 9 or an unusable frame, a window must have a selected tab,
        // be visible and have a width.
        for (int i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(tabTitles(windows[i]), c.windows[i]);
            EXPECT_GE(windows[i]->tabStripModel()->selectedIndex(), 0);
            EXPECT_TRUE(windows[i]->window()->isVisible());
            EXPECT_GT(windows[i]->window()->width(), 0);
        }
        // No case stores a usable split, so a document found here must be unsplit; mode 7 with two
        // URLs is the one that could go wrong.
        for (PDFWindowController* window : windows) {
            for (int t = 0; t < window->tabStripModel()->count(); ++t) {
                if (auto* contents = qobject_cast<PDFContents*>(window->tabStripModel()->getTabContentsAtIndex(t))) {
                    EXPECT_EQ(contents->splitMode(), PDFSplitViewMode::none);
                }
            }
        }
        // The next case counts windows from zero.
        closeAllWindows();
    }
}

// Goes through the whole launch, unlike the table above, so a refused or missing list ends in one
// window with a start tab.
TEST_F(WindowListTest, LaunchRestoresOnlyWhenAskedAndFallsBackToAStartTab)
{
    const QVariantList twoWindows{windowRecord({documentTab({pdfURL("a.pdf")})}),
                                  windowRecord({documentTab({pdfURL("b.pdf")})})};
    struct Case {
        const char* name;
        // An invalid variant leaves the key unset, so that the registered default applies.
        QVariant launchWith;
        QVariant list;
        QList<QStringList> windows;
    };
    const std::vector<Case> cases = {
        {"launch with a new window", 0, twoWindows, {{"New Tab"}}},
        {"launch with the last windows", 1, twoWindows, {{"a"}, {"b"}}},
        {"registered default, no list", QVariant(), QVariant(), {{"New Tab"}}},
        {"last windows, but the list is unusable", 1, QVariantList{"x"}, {{"New Tab"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_unique<GlobalService>(recordingServices(&launchLog));
        service->setQuitHandler([] {});
        // Both keys are cleared first, otherwise the case that relies on the default would still
        // see the values of the case before it.
        UserDefaults::standard().removeValue("LaunchWith");
        UserDefaults::standard().removeValue(kList);
        if (c.launchWith.isValid())
            UserDefaults::standard().setValue("LaunchWith", c.launchWith);
        if (c.list.isValid())
            UserDefaults::standard().setValue(kList, c.list);

        service->applicationDidFinishLaunching();
        drainEvents();
        const QList<PDFWindowController*> windows = PDFWindowController::all();
        ASSERT_EQ(windows.size(), c.windows.size());
        for (int i = 0; i < windows.size(); ++i)
            EXPECT_EQ(tabTitles(windows[i]), c.windows[i]);
        closeAllWindows();
    }
}

// Uses the presence of the key as the sign of a write: it is removed, the periodic save is called
// by hand, and then it is looked for.
TEST_F(WindowListTest, TheTimerWritesTheListOnlyWhenItChanged)
{
    service->applicationDidFinishLaunching();
    PDFWindowController* window = PDFWindowController::main();
    // Uses up the change that the launch itself made, so that the test starts from a saved state.
    service->saveLastOpenedWindowsPeriodically();
    UserDefaults::standard().removeValue(kList);

    // Nothing changed since: nothing is written.
    service->setOpenedWindowsChanged(false);
    service->saveLastOpenedWindowsPeriodically();
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(kList));

    // Each kind of change marks the list, and the next tick writes it once.
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    // The entries run in order and build on each other. The new tab gets index 1 and the
    // selection, so selecting 0 is a real change and index 1 exists to be closed. The document
    // then opens in the remaining start tab.
    const std::vector<Change> changes = {
        {"a new tab", [&] { window->openNewTab(); }},
        {"another tab selected", [&] { window->tabStripModel()->selectTabContentsAt(0, true); }},
        {"a tab closed", [&] { window->tabStripModel()->closeTabContentsAtIndex(1); }},
        {"a document opened", [&] { window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true); }},
        {"a new window", [&] { TabWindowController::create<PDFWindowController>()->showWindow(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        EXPECT_TRUE(service->openedWindowsChanged());
        service->saveLastOpenedWindowsPeriodically();
        EXPECT_TRUE(UserDefaults::standard().hasStoredValue(kList));
        EXPECT_FALSE(service->openedWindowsChanged());
        // The first save lowered the flag. With the key gone again, a second save must find
        // nothing to do and leave it absent.
        UserDefaults::standard().removeValue(kList);
        service->saveLastOpenedWindowsPeriodically();
        EXPECT_FALSE(UserDefaults::standard().hasStoredValue(kList));
    }
}

TEST_F(WindowListTest, WhileQuittingNothingMarksOrWritesTheList)
{
    // The counter reads this variable by reference, so the test can later let the pending save
    // finish by setting it to 0.
    qint64 pendingSaves = 1;
    service->setPendingSavesCounter([&pendingSaves] { return pendingSaves; });
    service->applicationDidFinishLaunching();
    PDFWindowController* window = PDFWindowController::main();
    // With true as the second argument the document takes the place of the launch's start tab.
    // Together with the tab opened next that makes two, the number expected in the stored list.
    window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    window->openNewTab();

    service->terminate();
    // The list was written once, with every tab, before the windows closed.
    const QVariantList list = storedWindowList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toMap()["Tabs"].toList().size(), 2);
    EXPECT_TRUE(PDFWindowController::all().isEmpty());
    EXPECT_TRUE(service->isTerminating());
    EXPECT_FALSE(service->openedWindowsChanged());
    // One save is still pending, so the windows are gone but the quit handler has not run.
    EXPECT_EQ(quitCount, 0);

    UserDefaults::standard().removeValue(kList);
    // While terminating, the setter ignores true: the flag still reads false, and the periodic
    // save writes nothing.
    service->setOpenedWindowsChanged(true);
    EXPECT_FALSE(service->openedWindowsChanged());
    service->saveLastOpenedWindowsPeriodically();
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(kList));

    // Retries wait for the saves, then quit, without writing the list again.
    drainEvents();
    // Waiting two retry delays leaves time for a retry to come round and find the save still
    // pending.
    QTest::qWait(2 * GlobalService::kTerminateRetryDelay);
    EXPECT_EQ(quitCount, 0);
    pendingSaves = 0;
    QTest::qWait(2 * GlobalService::kTerminateRetryDelay);
    // Exactly one quit, although several retries may have been made.
    EXPECT_EQ(quitCount, 1);
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(kList));
}

// Two windows are asked to close in turn. The first closes, the second has unsaved changes and its
// alert is cancelled, which must stop the quit and undo its effect on the stored list.
TEST_F(WindowListTest, ACancelledQuitKeepsTheRestOpenAndPutsTheListBack)
{
    UserDefaults::standard().setValue("SavingPrompt", 1);
    service->applicationDidFinishLaunching();
    PDFWindowController* first = PDFWindowController::main();
    first->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    // Saved before the second window exists, so this list differs from the one the quit writes and
    // shows whether the old one was put back.
    service->saveLastOpenedWindows();
    const QVariantList before = storedWindowList();
    ASSERT_EQ(before.size(), 1);
    auto* second = TabWindowController::create<PDFWindowController>();
    second->showWindow();
    // One counted change makes this document unsaved, so closing its window needs an answer. The
    // first window has no such change and closes without asking.
    second->openPDFDocumentWithURL(pdfURL("b.pdf"), true, true)->setNumberOfChanges(PDFContents::Pane::primary, 1);
    ScriptedAlerts alerts;
    alerts.answers = {1}; // Cancel

    EXPECT_EQ(service->applicationShouldTerminate(), GlobalService::TerminateReply::terminateCancel);
    EXPECT_TRUE(first->isClosed());
    EXPECT_FALSE(second->isClosed());
    EXPECT_FALSE(service->isTerminating());
    EXPECT_TRUE(service->isClosingWindowByUser());
    // The quit wrote both windows before asking them; cancelled, the list is as it was, and
    // the window the quit closed is written with the next tick.
    EXPECT_EQ(storedWindowList(), before);
    EXPECT_TRUE(service->openedWindowsChanged());
    // The put-back list still names the closed window with a.pdf. This save replaces it with the
    // windows really open, which leaves b.pdf alone.
    service->saveLastOpenedWindowsPeriodically();
    const QVariantList after = storedWindowList();
    ASSERT_EQ(after.size(), 1);
    const QVariantList tabs = after[0].toMap()["Tabs"].toList();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(ZVURLsFromBookmarkData(tabs[0].toMap()["URLs"].toList()), QList<QUrl>{pdfURL("b.pdf")});
}

// A user closing one window of several must not touch the list; closing the last one writes it and
// quits.
TEST_F(WindowListTest, TheUserClosingTheLastWindowWritesTheListAndQuits)
{
    service->applicationDidFinishLaunching();
    PDFWindowController* window = PDFWindowController::main();
    window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    window->window()->setGeometry(20, 30, 500, 400);
    auto* other = TabWindowController::create<PDFWindowController>();
    other->showWindow();
    other->openNewTab();

    // Not the last window: nothing is written.
    UserDefaults::standard().removeValue(kList);
    EXPECT_TRUE(other->close());
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(kList));
    // Gives a quit left for a later turn the chance to show itself before the count is checked.
    drainEvents();
    EXPECT_EQ(quitCount, 0);

    EXPECT_TRUE(window->close());
    const QVariantList list = storedWindowList();
    ASSERT_EQ(list.size(), 1);
    // The record of the last window keeps its frame but no tabs. Such a record is restored as a
    // window with a start tab, as the table of malformed lists shows.
    EXPECT_TRUE(list[0].toMap()["Tabs"].toList().isEmpty());
    EXPECT_EQ(ZVRectFromString(list[0].toMap()["Frame"].toString()), QRect(20, 30, 500, 400));
    drainEvents();
    EXPECT_EQ(quitCount, 1);
}

TEST(WindowFrameString, ReadsOnlyWhatItWrites)
{
    // The form is origin first, then size, and an origin may be negative.
    EXPECT_EQ(ZVStringFromRect(QRect(-5, 7, 300, 200)), "{{-5, 7}, {300, 200}}");
    // Spaces, fractions and exponents are accepted: 1.5 is rounded to 2 and 3e2 is 300. Refused
    // are a zero or negative size, infinity, a number too large for an integer such as 1e300, a
    // missing number and text after the closing brace.
    const std::vector<std::pair<QString, std::optional<QRect>>> cases = {
        {"{{-5, 7}, {300, 200}}", QRect(-5, 7, 300, 200)},
        {" {{1.5,2},{3e2, 4}} ", QRect(2, 2, 300, 4)},
        {"", std::nullopt},
        {"{{1, 2}, {3}}", std::nullopt},
        {"{{1, 2}, {0, 4}}", std::nullopt},
        {"{{1, 2}, {-3, 4}}", std::nullopt},
        {"{{1, 2}, {1e300, 4}}", std::nullopt},
        {"{{inf, 2}, {3, 4}}", std::nullopt},
        {"{{1, 2}, {3, 4}} trailing", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        // Compares optionals, so a refused string must give no value at all and not an empty
        // rectangle.
        EXPECT_EQ(ZVRectFromString(text), expected);
    }
}

TEST(WindowFrameString, AFrameOffEveryScreenIsBroughtBack)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Lies fully inside the available area, so it has to come back unchanged.
    const QRect onScreen(screen.topLeft() + QPoint(10, 10), QSize(200, 100));
    EXPECT_EQ(ZVFrameOnScreen(onScreen), onScreen);

    // Wrong in two ways: it starts 5000 pixels past the right and bottom edges, and it is three
    // times as wide as the screen. Moving it is not enough; it must also be narrowed, while the
    // height of 100 fits and is kept.
    const QRect lost(screen.right() + 5000, screen.bottom() + 5000, screen.width() * 3, 100);
    const QRect found = ZVFrameOnScreen(lost);
    EXPECT_TRUE(screen.contains(found));
    EXPECT_EQ(found.height(), 100);
}
