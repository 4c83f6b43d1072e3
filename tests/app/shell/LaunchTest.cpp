/*
 * Runs a GlobalService through the program's start and checks which windows and tabs come of it,
 * and when. The launch itself is applicationDidFinishLaunching(): files handed over before it wait
 * in pendingOpenFileNames() and open together in the window it makes, while openFile() after it
 * builds a tab that joins the front window a turn of the event loop later. That is why many tests
 * call drainEvents() before they look at the tabs. Tests that need other launch steps replace the
 * fixture's service with their own before launching. Settings, observers and makers shared by the
 * whole process are put back, so that one test does not change the next.
 */
#include "ShellTestSupport.h"

#include "VQNotificationCenter.h"
#include "desktop/CrashReports.h"
#include "desktop/OpenFileEvents.h"
#include "document/ZVDocumentReadAhead.h"
#include "document/ZVDocumentReader.h"
#include "graphics/ZVNamedImages.h"
#include "pdfview/ZVNotePopover.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PopoverAnnTextEditor.h"
#include "shell/CrashReportService.h"
#include "shell/ShellNotifications.h"
#include "foundation/UserDefaults.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "pdfview/ZVDocumentTabNotifications.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabStripModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

using namespace shelltest;

namespace {

class LaunchTest : public ShellTest {};

// A snapshot taken at the moment a launch step runs, so that the order of the steps can be
// compared along with the state each of them found.
struct LaunchRow {
    QString step;
    // True only when exactly one observer is recorded for the service, so a double registration
    // would show up as false too.
    bool observingWindowClose;
    int windows;
};

} // namespace

// Every launch step is replaced by one that only records a row. The rows then tell both the order
// of the steps and that no window existed during any of them.
TEST_F(LaunchTest, StartsServicesInOrderBeforeTheFirstWindowThenTheTimer)
{
    std::vector<LaunchRow> rows;
    // The returned step keeps its own copy of the name, since it runs after row() has returned,
    // but shares the one list of rows. It reads the service when it runs, which by then is the one
    // assigned below.
    auto row = [this, &rows](const QString& step) {
        return [this, &rows, step] {
            rows.push_back({step, VQNotificationCenter::recordedCount(service.get()) == 1,
                            int(PDFWindowController::all().size())});
        };
    };
    GlobalService::LaunchServices services;
    services.makeImages = row(QStringLiteral("makeImages"));
    services.startCrashReports = row(QStringLiteral("startCrashReports"));
    services.createSavingService = row(QStringLiteral("createSavingService"));
    services.startRateUs = row(QStringLiteral("startRateUs"));
    services.registerDefaults = row(QStringLiteral("registerDefaults"));
    service = std::make_unique<GlobalService>(services);
    // A quit asked of this service goes to an empty handler and ends nothing.
    service->setQuitHandler([] {});

    service->applicationDidFinishLaunching();

    // Only makeImages finds no observer: the service starts to watch for closing windows between
    // the first step and the second.
    const std::vector<LaunchRow> expected = {
        {"makeImages", false, 0}, {"startCrashReports", true, 0}, {"createSavingService", true, 0},
        {"startRateUs", true, 0}, {"registerDefaults", true, 0},
    };
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].step.toStdString());
        EXPECT_EQ(rows[i].step, expected[i].step);
        EXPECT_EQ(rows[i].observingWindowClose, expected[i].observingWindowClose);
        EXPECT_EQ(rows[i].windows, expected[i].windows);
    }

    // No files and no stored list: one window with one start tab.
    const QList<PDFWindowController*> windows = PDFWindowController::all();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_EQ(windows[0]->tabStripModel()->count(), 1);
    EXPECT_TRUE(qobject_cast<NewTabContents*>(windows[0]->tabStripModel()->getSelectedTabContents()));
    EXPECT_TRUE(windows[0]->window()->isVisible());

    // The timer repeats every 5000 ms, so the window list is saved again and again rather than
    // once after launch.
    const QTimer* timer = service->lastOpenedWindowsSavingTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);

    // A second call changes nothing.
    service->applicationDidFinishLaunching();
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_EQ(PDFWindowController::all().size(), 1);
    EXPECT_TRUE(service->hasFinishedLaunching());
}

// The icon step is replaced by a counter that also notes whether a window was visible when it ran.
// The test follows the count through three moments: right after launch, after the waiting events,
// and after the delay.
TEST_F(LaunchTest, TheApplicationIconIsLookedUpOnlyAfterTheFirstWindowIsShown)
{
    int iconSteps = 0;
    bool windowShownFirst = false;
    GlobalService::LaunchServices services;
    services.setApplicationIcon = [&] {
        ++iconSteps;
        const QList<PDFWindowController*> windows = PDFWindowController::all();
        windowShownFirst = !windows.isEmpty() && windows[0]->window()->isVisible();
    };
    service = std::make_unique<GlobalService>(services);
    service->setQuitHandler([] {});

    service->applicationDidFinishLaunching();
    EXPECT_EQ(iconSteps, 0) << "the icon was looked up before the first frame";
    drainEvents();
    EXPECT_EQ(iconSteps, 0) << "the icon was looked up before the first pages could be drawn";
    // Returns as soon as the step has run. The limit of five delays only leaves room for a slow
    // machine and costs time only on failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return iconSteps > 0; }, GlobalService::kApplicationIconDelay * 5));
    EXPECT_TRUE(windowShownFirst);
    // Launching again changes nothing.
    service->applicationDidFinishLaunching();
    // One and a half delays are long enough for a second timer to fire, had the second launch call
    // started one.
    QTest::qWait(GlobalService::kApplicationIconDelay * 3 / 2);
    EXPECT_EQ(iconSteps, 1);

    // The program's own step finds its icon in the desktop's theme.
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    ASSERT_TRUE(QDir(icons.path()).mkpath(QStringLiteral("launchtest/16x16/apps")));
    QFile index(icons.filePath(QStringLiteral("launchtest/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The theme has a single folder of fixed size 16, so a lookup that goes through it can offer
    // only the 16x16 picture saved below.
    index.write("[Icon Theme]\nName=launchtest\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
    index.close();
    QImage art(16, 16, QImage::Format_ARGB32);
    art.fill(Qt::red);
    ASSERT_TRUE(art.save(icons.filePath(QStringLiteral("launchtest/16x16/apps/zelvado.png"))));
    const QIcon previousIcon = QApplication::windowIcon();
    const QStringList previousPaths = QIcon::themeSearchPaths();
    const QString previousTheme = QIcon::themeName();
    // The window icon, the search paths and the theme name belong to the whole application. Being
    // declared after the temporary folder, the guard runs before that folder is deleted, so the
    // theme is no longer in use by then.
    const auto restore = qScopeGuard([&] {
        QApplication::setWindowIcon(previousIcon);
        QIcon::setThemeSearchPaths(previousPaths);
        QIcon::setThemeName(previousTheme);
    });
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(QStringLiteral("launchtest"));
    // Takes the real step from the standard services and calls it directly, without a launch or a
    // delay.
    GlobalService::LaunchServices::standard().setApplicationIcon();
    EXPECT_EQ(QApplication::windowIcon().name(), QStringLiteral("zelvado"));
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});
}

TEST_F(LaunchTest, FilesHandedOverBeforeLaunchOpenTogetherInOneNewWindow)
{
    // A stored window list is not restored when files were handed over.
    UserDefaults::standard().setValue(QStringLiteral("LaunchWith"), 1);
    // Restoring this list would bring a window with a start tab, so the titles checked at the end
    // would differ if it were used.
    UserDefaults::standard().setValue(
        QStringLiteral("LastOpenedWindows"),
        QVariantList{
            QVariantMap{{"Tabs", QVariantList{QVariantMap{{"IsNewTab", true}}}}, {"SelectedIndex", 0}, {"Frame", ""}}});
    const QString a = pdfFile("a.pdf");
    const QString b = pdfFile("b.pdf");
    QDir(folder()).mkdir("folder.pdf");

    // The missing file, the folder with a PDF name and the device are dropped, which leaves a, b,
    // a. The next call drops the web address and adds b, which gives a, b, a, b. Repeats are still
    // kept at this stage.
    service->openFiles({a, folder() + "/missing.pdf", b, folder() + "/folder.pdf", a, "/dev/null"});
    service->openFileURLs({QUrl("https://example.com/c.pdf"), QUrl::fromLocalFile(b)});
    EXPECT_EQ(service->pendingOpenFileNames(), QStringList({a, b, a, b}));
    EXPECT_TRUE(PDFWindowController::all().isEmpty());

    service->applicationDidFinishLaunching();

    const QList<PDFWindowController*> windows = PDFWindowController::all();
    ASSERT_EQ(windows.size(), 1);
    // Four pending names become two tabs. The last name is b, whose tab is at index 1, so that one
    // ends up selected.
    EXPECT_EQ(tabTitles(windows[0]), QStringList({"a", "b"}));
    EXPECT_TRUE(windows[0]->window()->isVisible());
    EXPECT_TRUE(service->pendingOpenFileNames().isEmpty());
    // The repeated file only selected its tab.
    EXPECT_EQ(windows[0]->tabStripModel()->selectedIndex(), 1);
}

TEST_F(LaunchTest, AFileHandedOverWhileTheFirstWindowIsBeingMadeOpensWithTheOthers)
{
    const QString a = pdfFile("a.pdf");
    const QString late = pdfFile("late.pdf");
    service->openFiles({a});
    // Setting up the launch window's tabs may run the event loop (a prompt), which delivers
    // later launches' files; here the file comes with the first news from the new tab.
    bool handedOver = false;
    // Serves only as the identity under which the handlers are registered, so that one call can
    // remove them all.
    QObject observer;
    for (const QString& name : {PDFContents_SidebarVisibilityDidChange, PDFContents_SelectedPDFViewDidChange,
                                PDFContents_SplitModeDidChange, PDFContents_ToolModeDidChange})
        NotificationCenter::defaultCenter().addObserver(
            &observer,
            [&](const Notification&) {
                // The flag is set before the file is handed over, so news sent while that file is
                // being handled cannot hand it over again.
                if (!std::exchange(handedOver, true))
                    service->openFiles({late});
            },
            name, nullptr);

    service->applicationDidFinishLaunching();
    // The handlers refer to local variables and are meant for the launch only, so they go before
    // the event loop runs again.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    // Shows that the file really came during the launch. Without news from the new tab, the checks
    // below would say nothing about this case.
    ASSERT_TRUE(handedOver);
    drainEvents();

    const QList<PDFWindowController*> windows = PDFWindowController::all();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(tabTitles(windows[0]), QStringList({"a", "late"}));
    EXPECT_TRUE(service->pendingOpenFileNames().isEmpty());
    // A late file may wait in either list, so both must be empty once its tab is there.
    EXPECT_TRUE(service->heldFiles().isEmpty());
}

// The launch's files are read while their window is made: a file read by the time its view
// loads is shown in that same step, before the window's first frame, rather than a frame later.
TEST_F(LaunchTest, TheLaunchsFilesAreReadWhileTheWindowIsMadeAndShownInIt)
{
    // Reading in the background is a setting of all views, so the guard turns it off again even
    // when an assertion leaves the test early.
    ZVPDFView::setReadsFilesInBackground(true);
    const auto readingInForeground = qScopeGuard([] { ZVPDFView::setReadsFilesInBackground(false); });
    const QString a = pdfFile("a.pdf");
    const QString b = pdfFile("b.pdf");
    service->openFiles({a, b, a});
    // Three names but two files: a is given twice and read once.
    EXPECT_EQ(ZVDocumentReadAhead::count(), 2);
    // Both read; their answers wait for the views, who have not asked yet.
    QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);

    service->applicationDidFinishLaunching();

    // No turn of the event loop since: each tab's document came with the window.
    const QList<PDFWindowController*> windows = PDFWindowController::all();
    ASSERT_EQ(windows.size(), 1);
    ASSERT_EQ(windows[0]->tabStripModel()->count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* contents = dynamic_cast<PDFContents*>(windows[0]->tabStripModel()->getTabContentsAtIndex(i));
        ASSERT_TRUE(contents);
        // The document must be there already, with no drainEvents() since the launch; a view still
        // waiting for its reader would have none.
        const auto document = contents->primaryPDFView()->zvDocument();
        ASSERT_TRUE(document) << "tab " << i;
        EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(i == 0 ? a : b));
        EXPECT_FALSE(contents->primaryPDFView()->isReadingFile());
        EXPECT_GT(document->pageCount(), 0);
    }
    // Nothing read ahead is left behind once the launch's windows are made.
    EXPECT_EQ(ZVDocumentReadAhead::count(), 0);
    drainEvents();
    EXPECT_EQ(tabTitles(windows[0]), QStringList({"a", "b"}));
}

TEST_F(LaunchTest, UnreadableFilesOfTheLaunchAreEachToldWithTheCantReadAlert)
{
    const QString a = pdfFile("a.pdf");
    QDir(folder()).mkdir("folder.pdf");
    // The socket gets a new folder of its own, where no other instance can be listening, so
    // start() below answers Primary.
    QTemporaryDir sockets(QDir::tempPath() + "/zvsock-XXXXXX");
    OpenFileEvents events(sockets.filePath("s"), nullptr);
    // The service must listen before start() is called, since start() is what hands over the files
    // of the command line.
    service->listenTo(events);
    ScriptedAlerts alerts;

    // The names are relative and are resolved against the folder given as the second argument. The
    // one with a space stays a single name, as its alert shows.
    ASSERT_EQ(events.start({"a.pdf", "missing file.pdf", "folder.pdf"}, folder()), OpenFileEvents::Launch::Primary);
    // Told once the program runs, not inside the launch.
    EXPECT_TRUE(alerts.shown.empty());
    service->applicationDidFinishLaunching();
    drainEvents();

    // One alert for each unreadable name, in the order given; a.pdf causes none. The count is
    // asserted first because the alerts are then read by index.
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[0].messageText, QString("Can't read file: \"file://%1/missing file.pdf\"").arg(folder()));
    EXPECT_EQ(alerts.shown[1].messageText, QString("Can't read file: \"file://%1/folder.pdf\"").arg(folder()));
    // The readable file opens all the same, in the window made for the launch's files.
    const QList<PDFWindowController*> windows = PDFWindowController::all();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(tabTitles(windows[0]), QStringList({"a"}));
}

// Files opened in a running program go through two stages: openFile() answers at once whether it
// takes the file, and the tab joins the window when the event loop runs.
TEST_F(LaunchTest, FilesHandedOverWhileRunningOpenInTheFrontWindowReplacingItsStartTab)
{
    service->applicationDidFinishLaunching();
    PDFWindowController* window = PDFWindowController::main();
    ASSERT_TRUE(window);

    EXPECT_TRUE(service->openFile(pdfFile("a.pdf")));
    // The tab is built at once and joins the window a turn later.
    EXPECT_EQ(tabTitles(window), QStringList({"New Tab"}));
    drainEvents();
    EXPECT_EQ(tabTitles(window), QStringList({"a"}));
    // Files that arrive before the earlier ones have joined take their turns in order: b joins
    // once, however often it came, and then a, open already, is selected.
    EXPECT_TRUE(service->openFile(pdfFile("b.pdf")));
    EXPECT_TRUE(service->openFile(pdfFile("b.pdf")));
    EXPECT_TRUE(service->openFile(pdfFile("a.pdf")));
    drainEvents();
    EXPECT_EQ(tabTitles(window), QStringList({"a", "b"}));
    // The requests were b, b, a. The last one finds a open at index 0, so that tab is selected,
    // not the newer b.
    EXPECT_EQ(window->tabStripModel()->selectedIndex(), 0);
    // A folder is refused with false straight away, and running the events shows that no tab
    // follows later.
    EXPECT_FALSE(service->openFile(folder()));
    drainEvents();
    EXPECT_EQ(window->tabStripModel()->count(), 2);
    EXPECT_EQ(PDFWindowController::all().size(), 1);
}

// The close begins between the two stages of opening: the tab is already built but has not joined
// the window. The file must then be held, neither lost nor added to a window that is closing.
TEST_F(LaunchTest, AFileWhoseTabIsBuiltAsACloseBeginsWaitsForTheClose)
{
    service->applicationDidFinishLaunching();
    PDFWindowController* window = PDFWindowController::main();
    ASSERT_TRUE(window);
    {
        EXPECT_TRUE(service->openFile(pdfFile("a.pdf")));
        // The close lasts as long as this object, to the end of the inner block. It is made after
        // openFile(), so the file was accepted before the close began.
        const GlobalService::ClosingScope closing;
        drainEvents();
        EXPECT_EQ(tabTitles(window), QStringList({"New Tab"}));
        EXPECT_EQ(service->heldFiles(), QList<QUrl>({QUrl::fromLocalFile(pdfFile("a.pdf"))}));
    }
    // With the scope gone, this turn of the event loop takes the held file and puts its tab in
    // place of the start tab.
    drainEvents();
    EXPECT_TRUE(service->heldFiles().isEmpty());
    EXPECT_EQ(tabTitles(window), QStringList({"a"}));
}

TEST_F(LaunchTest, AFileHandedOverAfterLaunchWithNoWindowOpensANewWindowAndEndsAWaitingQuit)
{
    // The counter below refers to this variable, so setting it to 0 later is what lets a quit go
    // through.
    qint64 pendingSaves = 1;
    service->setPendingSavesCounter([&pendingSaves] { return pendingSaves; });
    service->applicationDidFinishLaunching();
    closeAllWindows();
    // The last window closing asked to quit; documents still being written hold it back.
    EXPECT_TRUE(service->isTerminating());
    EXPECT_EQ(quitCount, 0);
    ASSERT_TRUE(PDFWindowController::all().isEmpty());

    // With no window open, the new window and its tab are there when the call returns; no events
    // are run before the checks.
    service->openFiles({pdfFile("late.pdf")});
    const QList<PDFWindowController*> windows = PDFWindowController::all();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(tabTitles(windows[0]), QStringList({"late"}));
    EXPECT_TRUE(windows[0]->window()->isVisible());
    EXPECT_FALSE(service->isTerminating());
    EXPECT_TRUE(service->pendingOpenFileNames().isEmpty());

    // The quit that was waiting does not come back for the new window.
    QTest::qWait(3 * GlobalService::kTerminateRetryDelay);
    EXPECT_EQ(PDFWindowController::all().size(), 1);
    EXPECT_EQ(quitCount, 0);

    // Nothing is left to save, so closing the last window now quits within the call, without
    // waiting for a retry.
    pendingSaves = 0;
    closeAllWindows();
    EXPECT_EQ(quitCount, 1);
}

// Before launch the command does nothing. Afterwards the first new document takes the place of the
// start tab and the second is added beside it, so two calls give two tabs, not three.
TEST_F(LaunchTest, NewOpensAnUntitledDocumentInTheFrontWindowOnly)
{
    service->onNew();
    EXPECT_TRUE(PDFWindowController::all().isEmpty());

    service->applicationDidFinishLaunching();
    PDFWindowController* window = PDFWindowController::main();
    service->onNew();
    service->onNew();
    EXPECT_EQ(tabTitles(window), QStringList({"Untitled", "Untitled"}));
    EXPECT_TRUE(window->selectedPDFContents());
}

TEST_F(LaunchTest, ALaterLaunchWithoutFilesShowsAWindow)
{
    service->activate();
    EXPECT_TRUE(PDFWindowController::all().isEmpty()); // launch has not finished

    // One save that never ends keeps the service waiting to quit, so that activate() can be tried
    // in that state.
    service->setPendingSavesCounter([] { return qint64(1); });
    service->applicationDidFinishLaunching();
    PDFWindowController* first = PDFWindowController::main();
    service->activate();
    // With a window open, activate() makes no second one.
    EXPECT_EQ(PDFWindowController::all(), QList<PDFWindowController*>{first});

    closeAllWindows();
    ASSERT_TRUE(service->isTerminating());
    service->activate();
    const QList<PDFWindowController*> windows = PDFWindowController::all();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(tabTitles(windows[0]), QStringList({"New Tab"}));
    EXPECT_FALSE(service->isTerminating());
    // Takes away the counter that always answers one, so it no longer holds back a quit.
    service->setPendingSavesCounter({});
}

TEST_F(LaunchTest, TheFileMenuOpensClosesAndQuits)
{
    service->applicationDidFinishLaunching();
    PDFWindowController* window = PDFWindowController::main();
    // Finds an item of the first menu by the text the user sees, without the mnemonic's ampersand.
    // A missing item is recorded as a failure by name.
    auto action = [window](const QString& text) {
        for (QAction* a : window->window()->menuBar()->actions().constFirst()->menu()->actions())
            if (a->text().remove(u'&') == text)
                return a;
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return static_cast<QAction*>(nullptr);
    };
    ScriptedPanels panels;
    // The answer the scripted panel gives when Open… asks for a file.
    panels.answers = {pdfURL("a.pdf")};

    action("Open…")->trigger();
    // Unlike openFile() on the service, the menu's Open… has its tab in the window by the time the
    // call returns.
    EXPECT_EQ(tabTitles(window), QStringList({"a"}));
    action("New Tab")->trigger();
    action("New Document")->trigger();
    // The new document replaces the start tab that New Tab has just added, so there are two titles
    // and not three.
    EXPECT_EQ(tabTitles(window), QStringList({"a", "Untitled"}));
    action("Close Tab")->trigger();
    EXPECT_EQ(tabTitles(window), QStringList({"a"}));
    action("Quit")->trigger();
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(quitCount, 1);
}

// The service is made without replaced steps, so the program's real ones run. An observer of
// window creation checks that their results are there by the time the first window is announced.
TEST_F(LaunchTest, TheProgramsOwnServicesAreUpWhenTheFirstWindowOpens)
{
    bool servicesUpAtFirstWindow = false;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer,
        [&](const Notification&) {
            servicesUpAtFirstWindow = !ZVNamedImages::names().isEmpty() && CrashReportService::shared().isStarted()
                                      && UserDefaults::standard().registeredDefaults().contains("LongRunCount");
        },
        PDFWindow_DidCreate, nullptr);

    // Clears the maker, so that a note popover made after the launch can only come from one the
    // launch installed. The old maker is kept to be put back.
    const ZVNotePopover::Maker previousMaker = ZVNotePopover::setMaker(nullptr);
    service = std::make_unique<GlobalService>();
    service->setQuitHandler([] {});
    service->applicationDidFinishLaunching();
    drainEvents();
    EXPECT_TRUE(servicesUpAtFirstWindow);
    // The views edit notes in the pickers' popover.
    ZVNotePopover* notePopover = ZVNotePopover::make();
    // The cast checks the concrete type, which shows that the installed maker is the one for the
    // pickers' editor.
    EXPECT_TRUE(dynamic_cast<PopoverAnnTextEditor*>(notePopover));
    if (notePopover)
        notePopover->disposeLater();
    ZVNotePopover::setMaker(previousMaker);

    for (const QString key : {"LongRunCount", "LastAgreeRateUsTime", "LastDismissRateUsTime"})
        EXPECT_EQ(UserDefaults::standard().registeredDefaults().value(key), QVariant(0)) << key.toStdString();
    // Reads the log back from disk, so the start event must have been written out already, not
    // merely queued.
    QFile log(CrashReports::shared().logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("\"event\":\"Start\""));
}
