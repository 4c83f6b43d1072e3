#pragma once

#include "shell/ZVSavingWindow.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct Notification;
class OpenFileEvents;
class PDFContents;

// The application's delegate: the one object that lives for the whole run. It starts the
// program's services in a fixed order and opens the first windows, opens the files the desktop
// hands over, answers New and Quit, and keeps, saves and restores the list of the last opened
// windows.
//
// The program makes one (Application.cpp) before the event loop runs; tests make their own.
// While one exists it is `shared()`.
class ZVDocument;

class GlobalService : public QObject {
    Q_OBJECT
public:
    // The services started at launch, each a step of its own so that tests can watch the order.
    struct LaunchServices {
        std::function<void()> makeImages;
        std::function<void()> startCrashReports;
        std::function<void()> createSavingService;
        std::function<void()> startRateUs;
        std::function<void()> registerDefaults;
        // Run kApplicationIconDelay after the first windows are shown, not before them: finding
        // the program's icon in the desktop's icon theme reads the theme's whole index (7-15 ms),
        // which would hold back their first frame and their documents' first pages.
        std::function<void()> setApplicationIcon;

        // The program's own services.
        static LaunchServices standard();
    };

    enum class TerminateReply { terminateNow, terminateCancel };

    // Window-list record keys.
    static inline const QString kLOW_IsNewTab = QStringLiteral("IsNewTab");
    static inline const QString kLOW_SplitMode = QStringLiteral("SplitMode");
    static inline const QString kLOW_URLs = QStringLiteral("URLs");
    static inline const QString kLOW_Tabs = QStringLiteral("Tabs");
    static inline const QString kLOW_SelectedIndex = QStringLiteral("SelectedIndex");
    static inline const QString kLOW_Frame = QStringLiteral("Frame");

    // By then the first windows show their documents' first pages; a window's icon changes
    // nothing in it, only the window manager's lists show it.
    static constexpr int kApplicationIconDelay = 1000; // ms
    // How often the window list is saved when it has changed.
    static constexpr int kLastOpenedWindowsSavingInterval = 5000; // ms
    // How long quitting waits before asking again while documents are still being saved.
    static constexpr int kTerminateRetryDelay = 200; // ms
    // How long quitting waits for documents still being written before it shows which they are
    // and offers to quit anyway.
    static constexpr int kSavingWindowDelay = 2000; // ms
    // A stored list larger than this is not a list this program wrote; the rest is ignored.
    static constexpr int kMaxRestoredWindows = 64;
    static constexpr int kMaxRestoredTabsPerWindow = 512;

    explicit GlobalService(LaunchServices services = LaunchServices::standard(), QObject* parent = nullptr);
    ~GlobalService() override;

    static GlobalService* shared();

    // How many documents the saving service still has to write; quitting waits for them.
    // Answers 0 until a saving service is plugged in.
    void setPendingSavesCounter(std::function<qint64()> counter);
    // The names of the files still being written, for the window a long wait shows.
    void setPendingSaveNames(std::function<QStringList()> names);
    // What ends the event loop when quitting is agreed; QCoreApplication::quit by default.
    void setQuitHandler(std::function<void()> quit);

    // ---- Launch ---------------------------------------------------------------------------
    // Starts the services, opens the first windows and starts the window-list timer. Once.
    void applicationDidFinishLaunching();
    bool hasFinishedLaunching() const { return m_finishedLaunching; }

    // ---- Files handed over by the desktop -------------------------------------------------
    // Takes the files, the unreadable names and the activation requests that `events` announces.
    void listenTo(OpenFileEvents& events);
    // Each path that names a readable regular file opens in the frontmost document window.
    // Before launch has finished the paths wait, to open together in the first window; after
    // it, with no document window, they open in a new one. Other paths are dropped.
    void openFiles(const QStringList& paths);
    bool openFile(const QString& path);
    void openFileURLs(const QList<QUrl>& urls);
    // Files the desktop asked to open that cannot be read: one "Can't read file" alert each.
    void reportUnreadableFiles(const QList<QUrl>& urls);
    QStringList pendingOpenFileNames() const { return m_pendingOpenFileNames; }
    // Files that arrived while a window or the program was closing (a save prompt runs the
    // event loop, which delivers them); they open once that is over, in a window that stays.
    QList<QUrl> heldFiles() const { return m_heldFiles; }

    // Held while a tab, a window or the program is closing. Files that arrive meanwhile wait,
    // and one that arrives during a quit cancels it.
    class ClosingScope {
    public:
        ClosingScope();
        ~ClosingScope();
        ClosingScope(const ClosingScope&) = delete;
        ClosingScope& operator=(const ClosingScope&) = delete;

    private:
        QPointer<GlobalService> m_service;
    };
    // A later launch with no files: show the frontmost window, or a new one when none is open.
    void activate();

    // ---- Menu actions ---------------------------------------------------------------------
    // A new untitled document in the frontmost window; nothing without one.
    void onNew();

    // ---- Quitting -------------------------------------------------------------------------
    TerminateReply applicationShouldTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // A quit request: quits when applicationShouldTerminate() agrees.
    void terminate();
    bool isTerminating() const { return m_isTerminating; }
    bool isClosingWindowByUser() const { return m_isClosingWindowByUser; }
    // The "Saving…" window of a quit that has waited long for documents being written; null
    // while none shows.
    ZVSavingWindow* savingWindow() const { return m_savingWindow; }
    // Ends the run now, with documents still being written; their files keep what was last
    // saved in them.
    void quitAnyway();

    // ---- The list of last opened windows --------------------------------------------------
    bool openedWindowsChanged() const { return m_openedWindowsChanged; }
    // Stores false instead while quitting or restoring: those tabs and windows come and go
    // because of the list, not as changes to it.
    void setOpenedWindowsChanged(bool changed);
    bool isRestoringLastOpenedWindows() const { return m_restoringLastOpenedWindows; }
    void saveLastOpenedWindows();
    // Rebuilds the windows from the stored list; true when it added at least one tab.
    bool restoreLastOpenedWindows();
    void saveLastOpenedWindowsPeriodically();
    void onWindowShouldClose(const Notification& notification);
    const QTimer* lastOpenedWindowsSavingTimer() const { return m_lastOpenedWindowsSavingTimer; }

private:
    void openLaunchWindows();
    void openAcceptedFile(const QUrl& url);
    void openInFrontWindow(const QUrl& url);
    void buildNextTab();
    void addBuiltTab(std::unique_ptr<PDFContents> contents);
    void openHeldFiles();
    void onLastWindowClosed();
    void cancelTermination();
    void closeAuxiliaryWindows();
    void waitForSaves();
    void stopWaitingForSaves();
    // The documents that close without a question are written before any window closes, so that
    // one whose save fails keeps its window (and the program) and the user decides about it.
    enum class QuitSaves { done, pending, cancelled };
    QuitSaves saveBeforeClosingWindows();
    void endQuitSaves();
    void selectTabShowing(const ZVDocument* document);

    LaunchServices m_services;
    std::function<qint64()> m_pendingSaves;
    std::function<QStringList()> m_pendingSaveNames;
    std::function<void()> m_quit;

    QPointer<QTimer> m_lastOpenedWindowsSavingTimer;
    bool m_openedWindowsChanged = false;
    bool m_restoringLastOpenedWindows = false;
    bool m_isTerminating = false;
    bool m_isClosingWindowByUser = true;
    bool m_terminateRetryPlanned = false;
    bool m_answeringTerminate = false;
    // Since quitAnyway(): a window that refuses to close now does not call the quit off.
    bool m_quittingAnyway = false;
    // The documents this quit writes before closing windows, awaited at the saving service.
    struct QuitSave {
        std::shared_ptr<ZVDocument> document;
        bool queued = false;
    };
    std::vector<QuitSave> m_quitSaves;
    quint64 m_terminateGeneration = 0;
    bool m_finishedLaunching = false;
    bool m_openingLaunchWindows = false;
    QStringList m_pendingOpenFileNames;
    int m_closingDepth = 0;
    bool m_fileArrivedDuringQuit = false;
    QList<QUrl> m_heldFiles;
    // Files for the front window, each opened in two turns of its own: the first one's tab is
    // built and waits for its turn to join the window.
    QList<QUrl> m_filesToOpen;
    QElapsedTimer m_waitingForSaves;
    QPointer<ZVSavingWindow> m_savingWindow;
    // The window list as it was before the quit wrote it, put back when a window cancels.
    std::optional<QVariant> m_windowListBeforeQuit;
};
