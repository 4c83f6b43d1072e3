#include "shell/GlobalService.h"

#include "VQNotificationCenter.h"
#include "desktop/OpenFileArguments.h"
#include "desktop/OpenFileEvents.h"
#include "document/PDFSavingService.h"
#include "document/ZVDefaults.h"
#include "document/ZVDocumentReadAhead.h"
#include "document/ZVUnreadableFileAlert.h"
#include "foundation/FileNames.h"
#include "foundation/MainQueue.h"
#include "graphics/ZVStartupImages.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PopoverAnnTextEditor.h"
#include "shell/AuxiliaryWindows.h"
#include "shell/CrashReportService.h"
#include "shell/FileChangeWatch.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/PDFWindowDocumentOpener.h"
#include "shell/ShellNotifications.h"
#include "shell/ZVFeedbackPage.h"
#include "shell/ZVRateUsService.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVThemeProvider.h"
#include "tabwin/TabWindowRegistry.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QScopedValueRollback>

#include <utility>

namespace {

QPointer<GlobalService>& sharedInstance()
{
    static QPointer<GlobalService> instance;
    return instance;
}

void runStep(const std::function<void()>& step)
{
    if (step)
        step();
}

QStringList namesOfTasks(const PDFSavingService::TaskExcutor& executor)
{
    QStringList names;
    for (const auto* list : {&executor.runningTasks(), &executor.pendingTasks()})
        for (const auto& task : list->get())
            if (task)
                names << FileNames::displayedFileName(QFileInfo(FileNames::pathFromFileURL(task->URL)).fileName());
    return names;
}

} // namespace

GlobalService::LaunchServices GlobalService::LaunchServices::standard()
{
    LaunchServices services;
    services.makeImages = [] { ZVRegisterStartupImages(); };
    services.startCrashReports = [] { CrashReportService::shared().start(); };
    services.createSavingService = [] {
        PDFSavingService::shared().installAsSaveHandler();
        FileChangeWatch::install();
        if (auto* global = GlobalService::shared()) {
            global->setPendingSavesCounter([] { return PDFSavingService::shared().numberOfTasks(); });
            global->setPendingSaveNames([] {
                PDFSavingService& saver = PDFSavingService::shared();
                QStringList names = namesOfTasks(saver.slowExcutor()) + namesOfTasks(saver.fastExcutor());
                names.removeDuplicates();
                return names;
            });
        }
    };
    services.startRateUs = [] { ZVRateUsService::shared().start(); };
    services.registerDefaults = [] {
        ZVDefaults::registerDefaults();
        ZVFeedbackPage::registerDefault();
        // The remembered theme needs the registered defaults; the first windows open in it.
        ZVThemeProvider::current();
    };
    services.setApplicationIcon = [] { QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zelvado"))); };
    return services;
}

GlobalService::GlobalService(LaunchServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_pendingSaves([] { return qint64(0); })
    , m_pendingSaveNames([] { return QStringList(); })
    , m_quit([] { QCoreApplication::quit(); })
{
    sharedInstance() = this;
    // The views sit below the windows and open linked files through this; it stays installed
    // for the rest of the run.
    ZVDocumentOpener::install(&PDFWindowDocumentOpener::shared());
    // Likewise the popover that notes are edited in belongs to the pickers above the views.
    PopoverAnnTextEditor::installAsNotePopover();
    connect(TabWindowRegistry::instance(), &TabWindowRegistry::lastWindowClosed, this,
            &GlobalService::onLastWindowClosed);
}

GlobalService::~GlobalService()
{
    VQNotificationCenter::removeObserver(this);
    delete m_savingWindow;
}

GlobalService* GlobalService::shared()
{
    return sharedInstance().data();
}

void GlobalService::setPendingSavesCounter(std::function<qint64()> counter)
{
    m_pendingSaves = counter ? std::move(counter) : [] { return qint64(0); };
}

void GlobalService::setPendingSaveNames(std::function<QStringList()> names)
{
    m_pendingSaveNames = names ? std::move(names) : [] { return QStringList(); };
}

void GlobalService::setQuitHandler(std::function<void()> quit)
{
    m_quit = std::move(quit);
}

// ---- Launch ----------------------------------------------------------------------------------

void GlobalService::applicationDidFinishLaunching()
{
    if (m_finishedLaunching)
        return;
    runStep(m_services.makeImages);
    VQNotificationCenter::addObserver(this, &GlobalService::onWindowShouldClose, PDFWindow_ShouldClose, nullptr);
    runStep(m_services.startCrashReports);
    runStep(m_services.createSavingService);
    runStep(m_services.startRateUs);
    runStep(m_services.registerDefaults);
    {
        QScopedValueRollback opening(m_openingLaunchWindows, true);
        openLaunchWindows();
    }
    m_finishedLaunching = true;
    if (m_services.setApplicationIcon)
        MainQueue::after(std::chrono::milliseconds(kApplicationIconDelay), m_services.setApplicationIcon, this);
    // Files that came while the first windows were being made (their set-up may run the event
    // loop) missed the queue those windows were made from.
    openHeldFiles();
    // Every view of the launch's windows has taken its file's read by now; one not taken (a
    // file shown twice) is read again should a view ask for it later.
    ZVDocumentReadAhead::dropAll();

    delete m_lastOpenedWindowsSavingTimer;
    auto* timer = new QTimer(this);
    timer->setInterval(kLastOpenedWindowsSavingInterval);
    connect(timer, &QTimer::timeout, this, &GlobalService::saveLastOpenedWindowsPeriodically);
    timer->start();
    m_lastOpenedWindowsSavingTimer = timer;
}

void GlobalService::openLaunchWindows()
{
    if (!m_pendingOpenFileNames.isEmpty()) {
        auto* controller = TabWindowController::create<PDFWindowController>();
        const QStringList names = std::exchange(m_pendingOpenFileNames, {});
        for (const QString& name : names)
            controller->openPDFDocumentWithURL(FileNames::fileURLFromPath(name), true, true);
        controller->showWindow();
        return;
    }

    if (ZVDefaults::launchWith() == ZVLaunchWith::lastOpenedWindows && restoreLastOpenedWindows()) {
        const QList<PDFWindowController*> controllers = PDFWindowController::all();
        if (!controllers.isEmpty() && controllers.constFirst()->tabStripModel()->count() > 0)
            return;
    }

    auto* controller = TabWindowController::create<PDFWindowController>();
    controller->showWindow();
    controller->tabStripModel()->appendTabContents(controller->createBlankTabContents(), true);
}

// ---- Files handed over by the desktop ----------------------------------------------------------

void GlobalService::listenTo(OpenFileEvents& events)
{
    connect(&events, &OpenFileEvents::openFiles, this, &GlobalService::openFileURLs);
    connect(&events, &OpenFileEvents::unreadableFiles, this, &GlobalService::reportUnreadableFiles);
    connect(&events, &OpenFileEvents::activationRequested, this, &GlobalService::activate);
}

void GlobalService::openFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        openFile(path);
}

bool GlobalService::openFile(const QString& path)
{
    // Only names of readable regular files are taken; nothing handed over is ever run.
    const QUrl url = OpenFileArguments::acceptedFileURL(path);
    if (url.isEmpty())
        return false;
    openAcceptedFile(url);
    return true;
}

void GlobalService::openFileURLs(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            openFile(FileNames::pathFromFileURL(url));
}

void GlobalService::reportUnreadableFiles(const QList<QUrl>& urls)
{
    // The desktop found no readable file under each name before any PDF reading began.
    for (const QUrl& url : urls)
        presentUnreadableFileAlert(url, {PDFErrorKind::FileUnreadable, QStringLiteral("no readable file")});
}

void GlobalService::openAcceptedFile(const QUrl& url)
{
    // While something closes, the frontmost window may be the one going away, and a quit under
    // way would end the program with the file unseen; the file waits until the close is over.
    if (m_closingDepth > 0 || m_openingLaunchWindows) {
        if (!m_heldFiles.contains(url))
            m_heldFiles.append(url);
        if (m_isTerminating)
            m_fileArrivedDuringQuit = true;
        return;
    }
    if (PDFWindowController::main()) {
        openInFrontWindow(url);
        return;
    }
    if (!m_finishedLaunching) {
        m_pendingOpenFileNames.append(FileNames::pathFromFileURL(url));
        // Read while the first window is made, which takes as long as reading most files.
        if (ZVPDFView::readsFilesInBackground())
            ZVDocumentReadAhead::start(url);
        return;
    }
    // Launch is over, so nothing would read a queue: the file gets a window of its own. A quit
    // that is only waiting for documents to be written would close that window again; the
    // user has changed their mind, so it ends here.
    if (m_isTerminating)
        cancelTermination();
    auto* controller = TabWindowController::create<PDFWindowController>();
    controller->openPDFDocumentWithURL(url, true, true);
    controller->showWindow();
}

void GlobalService::openInFrontWindow(const QUrl& url)
{
    if (m_filesToOpen.contains(url))
        return;
    m_filesToOpen.append(url);
    if (m_filesToOpen.size() == 1)
        buildNextTab();
}

// The first file waiting gets its tab built, and its file starts being read, in this turn of the
// event loop; the tab joins the front window in the next, and the next file's tab is built in
// the turn after. The window, which may show other documents, then never stops for more than
// one of these at once. Files come to the window in the order they came to the program.
void GlobalService::buildNextTab()
{
    // A file that is open already has its tab selected in its turn.
    while (!m_filesToOpen.isEmpty() && PDFWindowController::selectContentsBy(m_filesToOpen.constFirst()))
        m_filesToOpen.removeFirst();
    if (m_filesToOpen.isEmpty())
        return;
    // Held by the step to come: should that step never run, the tab goes with it.
    auto built =
        std::make_shared<std::unique_ptr<PDFContents>>(std::make_unique<PDFContents>(m_filesToOpen.constFirst()));
    MainQueue::afterInput([this, built] { addBuiltTab(std::move(*built)); }, this);
}

void GlobalService::addBuiltTab(std::unique_ptr<PDFContents> contents)
{
    const QUrl url = m_filesToOpen.takeFirst();
    PDFWindowController* front = PDFWindowController::main();
    if (!front || m_closingDepth > 0 || m_openingLaunchWindows) {
        // A close began, or the window went, meanwhile: the files go the usual way, held for
        // the close or in a window of their own.
        contents.reset();
        const QList<QUrl> rest = std::exchange(m_filesToOpen, {});
        openAcceptedFile(url);
        for (const QUrl& next : rest)
            openAcceptedFile(next);
        return;
    }
    // The same file may have come into a tab meanwhile by another way (the open panel).
    if (!PDFWindowController::selectContentsBy(url))
        front->addPDFContents(contents.release(), true, true);
    if (!m_filesToOpen.isEmpty())
        MainQueue::afterInput([this] { buildNextTab(); }, this);
}

void GlobalService::openHeldFiles()
{
    if (m_closingDepth > 0 || !m_finishedLaunching)
        return;
    const QList<QUrl> held = std::exchange(m_heldFiles, {});
    for (const QUrl& url : held)
        openAcceptedFile(url);
}

GlobalService::ClosingScope::ClosingScope()
    : m_service(GlobalService::shared())
{
    if (m_service)
        ++m_service->m_closingDepth;
}

GlobalService::ClosingScope::~ClosingScope()
{
    if (!m_service || --m_service->m_closingDepth > 0 || m_service->m_heldFiles.isEmpty())
        return;
    // One turn later: a window that agreed to close is closed by then, so the files go to one
    // that stays, or to a new one.
    GlobalService* service = m_service;
    MainQueue::async([service] { service->openHeldFiles(); }, service);
}

void GlobalService::activate()
{
    if (PDFWindowController* controller = PDFWindowController::main()) {
        controller->makeKeyAndOrderFront();
        return;
    }
    const QList<PDFWindowController*> controllers = PDFWindowController::all();
    if (!controllers.isEmpty()) {
        controllers.constLast()->makeKeyAndOrderFront();
        return;
    }
    // Only a quit waiting for documents to be written runs with no window; being started again
    // means the user wants one.
    if (!m_finishedLaunching)
        return;
    if (m_isTerminating)
        cancelTermination();
    auto* controller = TabWindowController::create<PDFWindowController>();
    controller->showWindow();
    controller->tabStripModel()->appendTabContents(controller->createBlankTabContents(), true);
}

// ---- Menu actions --------------------------------------------------------------------------

void GlobalService::onNew()
{
    if (PDFWindowController* controller = PDFWindowController::main())
        controller->openPDFDocumentWithURL(QUrl(), true, true);
}

// ---- Window-list flag ------------------------------------------------------------------------

void GlobalService::setOpenedWindowsChanged(bool changed)
{
    m_openedWindowsChanged = changed && !m_isTerminating && !m_restoringLastOpenedWindows;
}

void GlobalService::saveLastOpenedWindowsPeriodically()
{
    if (!m_openedWindowsChanged)
        return;
    m_openedWindowsChanged = false;
    if (!m_isTerminating && !m_restoringLastOpenedWindows)
        saveLastOpenedWindows();
}

void GlobalService::onWindowShouldClose(const Notification&)
{
    if (m_isClosingWindowByUser && PDFWindowController::all().size() <= 1)
        saveLastOpenedWindows();
}
