#pragma once

#include "RefArray.h"
#include "document/ZVFileIdentity.h"
#include "document/ZVSaveFailure.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ZVDocument;

// Writes documents back into their files without holding up the interface.
//
// A save task takes over the document's change count (the document then counts as unchanged) and
// waits in one of two executors: the fast one writes documents of up to 1000 pages, three at a
// time; the slow one writes bigger documents one at a time. When a task starts, the document's
// model goes into its PDF objects on the main thread (with the bookmark folder in the outline for
// that moment only); a worker turns the objects into bytes under the document's lock, writes them
// atomically and then writes the document's extended-attribute items; the task finishes on the
// main thread. A failed write gives the count back (the document shows as changed again) and is
// retried, up to three attempts in all; then the user is told.
//
// One file is never written by two tasks at once, whichever executors they are in, and a newer
// task for a file replaces the waiting ones, taking over their counts. Until its task has
// finished the service holds the document, so a view opening the file meanwhile takes the same
// document over (getDocumentByURL).
//
// Main thread, apart from the workers' writes.
class PDFSavingService : public QObject {
    Q_OBJECT
public:
    struct Task;
    class TaskExcutor;
    // Lets workers into the part of a write that makes files, until the process ends.
    class WriteGate {
    public:
        // False once closed: the worker writes nothing.
        bool enter();
        void leave();
        bool isClosed() const;
        // No worker enters any more; waits for those inside to leave.
        void closeAndWait();

    private:
        mutable std::mutex m_mutex;
        std::condition_variable m_left;
        bool m_closed = false;
        int m_inside = 0;
    };

    // Documents with at least this many pages go to the slow executor.
    static constexpr int kBigFilePageCount = 1001;
    // Attempts per task before the user is told.
    static constexpr int kMaxAttempts = 3;
    // The writers' stacks: MuPDF's garbage collection recurses once per link between objects,
    // and a file's chains can be hundreds of thousands of links long. Only the pages a write
    // touches are ever committed.
    static constexpr uint kWriterStackBytes = 256u << 20;

    explicit PDFSavingService(QObject* parent = nullptr);
    // Waits for running writes.
    ~PDFSavingService() override;

    // The service of the program: made on first use (thread-safe), never destroyed, and the
    // receiver of every ZVDocument::save().
    static PDFSavingService& shared();

    // Makes this service the receiver of ZVDocument::save() (shared() does it for itself).
    void installAsSaveHandler();

    // Tasks waiting and running, in both executors, and saves that ended because another
    // program changed the file while the user has not yet been asked what to do.
    qint64 numberOfTasks() const;
    // Nothing to do: the service works from its creation.
    void start() {}

    // Queues a save of the document into its file URL: false, with nothing changed, when it has
    // none.
    bool addTask(const std::shared_ptr<ZVDocument>& document);
    // Queues a save of the document into the file at `url`, which becomes the document's file
    // only once it has been written (ZVDocument::saveAs). A URL of the document's own file is
    // an ordinary save.
    bool addTaskInto(const std::shared_ptr<ZVDocument>& document, const QUrl& url);

    // The document of a waiting or running task for the file (fast executor first); null when
    // there is none.
    std::shared_ptr<ZVDocument> getDocumentByURL(const QUrl& url) const;
    // Whether a task of the document waits or runs, in either executor.
    bool hasTaskFor(const ZVDocument* document) const;

    // For a caller that waits for the document's saves and, where one gives up, asks the user
    // itself (a tab that is to close only once its changes are in the file): until endAwaiting(),
    // a task of the document that gives up shows no alert, and keeps its error for the caller.
    // Calls nest.
    void beginAwaiting(const ZVDocument* document);
    // Ends one beginAwaiting(); answers the failure of a task of the document that gave up
    // meanwhile (no failure when none did).
    ZVSaveFailure endAwaiting(const ZVDocument* document);

    // For the end of the process: no write starts any more, and one whose new file is being made
    // beside its target is brought to an end (its target keeps the old file or gets the new one
    // whole, and nothing is left beside it) and waited for. Answers whether a worker is still
    // turning a document into bytes: the process must then end without running its static
    // destructors (std::_Exit), which would tear down the state of the libraries that worker is
    // in. Later tasks are neither written nor finished. Main thread.
    bool stopWritingForExit();
    // Whether stopWritingForExit() has been called.
    bool isStoppedForExit() const;

    TaskExcutor& fastExcutor() { return *m_fast; }
    TaskExcutor& slowExcutor() { return *m_slow; }

    // For tests: runs on the worker just before a file's bytes are written, with the file's path.
    using WriteHook = std::function<void(const QString& path)>;
    void setWriteHookForTesting(WriteHook hook) { m_writeHook = std::move(hook); }

    // What one attempt came to: its failure (none on success; another program's change to the
    // file means nothing was written), and the written file.
    struct WriteOutcome {
        ZVSaveFailure failure;
        std::optional<ZVFileIdentity> written;
        // The digest of the written bytes.
        QByteArray writtenDigest;
        // What the user should know of a successful write (empty when nothing): told once a
        // document.
        QString notice;
    };

signals:
    // After each attempt, on the main thread; no failure on success.
    void taskDidFinish(const QUrl& url, const ZVSaveFailure& failure);

private:
    friend class TaskExcutor;
    bool isFileBeingWritten(const QString& fileKey) const;
    qint64 takeOverWaitingTasks(const QString& fileKey, const ZVDocument* document);
    void schedulePendingTasks();
    void finishTask(TaskExcutor& excutor, const std::shared_ptr<Task>& task, const WriteOutcome& outcome);
    void askAboutFileChange(const std::shared_ptr<ZVDocument>& document, ZVFileChange change);

    std::unique_ptr<TaskExcutor> m_fast;
    std::unique_ptr<TaskExcutor> m_slow;
    WriteGate m_gate;
    WriteHook m_writeHook;
    // Documents awaited (with how many callers await each) and the failures of their tasks that
    // gave up meanwhile.
    QHash<const ZVDocument*, int> m_awaited;
    QHash<const ZVDocument*, ZVSaveFailure> m_awaitedFailures;
    qint64 m_openQuestions = 0;
};

// One save job: the document, the file it was queued for and the changes it has taken over.
struct PDFSavingService::Task {
    QUrl URL;
    std::shared_ptr<ZVDocument> document;
    qint64 numberOfChanges = 0;
    int numberOfFailure = 0;
    // Identifies the file being written while the task runs.
    QString runningFileKey;
    // Written into URL, another file than the document's, which becomes the document's file
    // once written.
    bool intoNewFile = false;
};

// A queue of save tasks and the worker threads that write them. "Excutor" (and fastExcutor,
// slowExcutor) is the spelling the class was named with and is kept on purpose: the name is
// fixed, not a typo waiting to be corrected.
class PDFSavingService::TaskExcutor {
public:
    TaskExcutor(PDFSavingService& service, int concurrency, const QString& label, QThread::Priority priority);
    ~TaskExcutor();

    // `into`: see PDFSavingService::addTaskInto; empty for the document's own file.
    bool addTask(const std::shared_ptr<ZVDocument>& document, const QUrl& into = QUrl());
    std::shared_ptr<ZVDocument> getDocumentByURL(const QUrl& url) const;
    qint64 numberOfTasks() const { return m_pendingTasks.count() + m_runningTasks.count(); }

    int concurrency() const { return m_concurrency; }
    QThreadPool& queue() { return m_queue; }
    const RefArray<std::shared_ptr<Task>>& pendingTasks() const { return m_pendingTasks; }
    const RefArray<std::shared_ptr<Task>>& runningTasks() const { return m_runningTasks; }

private:
    friend class PDFSavingService;
    std::shared_ptr<Task> findTask(const QUrl& url, const RefArray<std::shared_ptr<Task>>& list) const;
    void schedulePendingTasks();
    void dispatch(const std::shared_ptr<Task>& task);

    PDFSavingService& m_service;
    int m_concurrency;
    QThreadPool m_queue;
    RefArray<std::shared_ptr<Task>> m_pendingTasks;
    RefArray<std::shared_ptr<Task>> m_runningTasks;
};

// The key under which two URLs name the same file (links and "." / ".." resolved).
QString ZVSavingFileKey(const QUrl& url);
