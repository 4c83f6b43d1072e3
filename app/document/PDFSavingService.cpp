#include "document/PDFSavingService.h"

#include "document/ZVAlertPresenter.h"
#include "document/ZVAtomicFileWrite.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentNotifications.h"
#include "document/ZVFileChangePrompt.h"
#include "foundation/FileNames.h"
#include "foundation/WorkerPool.h"

#include "VQNotificationCenter.h"
#include "pdfkit/core/PDFFileDigest.h"
#include "pdfkit/core/PDFSaveSerialisers.h"
#include "support/ZVXAttr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <mutex>

namespace {

// What a worker needs to write one task: copies only, and a serialiser that works on the PDF
// objects under the document's lock, never on the document's model.
struct WritePayload {
    PDFSaveSerialisers serialise;
    // Filled in by `serialise`: where the new file can take the opened bytes' blocks from.
    std::shared_ptr<PDFDocument::OpenedBytesPrefix> prefix = std::make_shared<PDFDocument::OpenedBytesPrefix>();
    // Run on the written file before it replaces the old one.
    PDFDocument::WrittenFileCheck check;
    // Why the document gave no serialiser, in the document's own kind (locked, no content...).
    PDFError error;
    QUrl target;
    std::vector<ZVXAttrItem> xattrItems;
    // The file as the document knows it, to be found unchanged just before it is replaced;
    // none: whatever is there is replaced.
    std::optional<ZVFileIdentity> expectedFile;
    ZVFileDigestSource expectedDigest;
    // Whether the file the document reads from was rewritten, to be asked once the file is
    // replaced (PDFFileDigest::openedFileRewrittenCheck).
    std::function<bool()> openedFileCheck;
    // Another program changed the file already before the write began: nothing is produced.
    ZVFileChange change = ZVFileChange::none;
};

// Brings the model into the PDF objects, with the bookmark folder in the outline for that moment
// only. The costly part, turning the objects into bytes, is left to the worker.
WritePayload producePayload(ZVDocument& document, const PDFSavingService::Task& task)
{
    WritePayload payload;
    payload.target = task.intoNewFile ? task.URL : document.fileURL();
    payload.xattrItems = document.xattrItemsToSave();
    // Another file, chosen by the user: whatever is there is replaced. The file the document
    // reads from still has to be whole, which the serialiser finds out.
    if (!task.intoNewFile) {
        payload.change = document.fileChangeByStatus();
        if (payload.change != ZVFileChange::none)
            return payload;
        payload.expectedFile = document.knownFileIdentity();
        payload.expectedDigest = document.knownFileDigest();
    }
    payload.openedFileCheck = PDFFileDigest::openedFileRewrittenCheck(document);
    payload.check = document.writtenFileCheck();
    document.attachBookmarksToOutlineTree();
    payload.serialise = PDFPrepareSaveSerialisers(document, payload.prefix);
    if (!payload.serialise.bytes)
        payload.error = document.error();
    document.detachBookmarksFromOutlineTree();
    return payload;
}

// The payload's bytes, made on the worker (the appended update or the whole file, as the
// document chose); empty with `outcome` holding why none can be written.
QByteArray serialisedBytes(const WritePayload& payload, QString* notice, PDFSavingService::WriteOutcome* outcome)
{
    if (payload.change != ZVFileChange::none) {
        outcome->failure.change = payload.change;
        return {};
    }
    if (payload.target.isEmpty() || !payload.target.isLocalFile()) {
        outcome->failure.error = {PDFErrorKind::NotLocalFile, QString()};
        return {};
    }
    PDFError serialised = payload.error;
    QByteArray bytes = payload.serialise.bytes ? payload.serialise.bytes(&serialised, notice) : QByteArray();
    if (bytes.isEmpty()) {
        outcome->failure.error = serialised;
        if (!serialised.isError())
            outcome->failure.error.kind = PDFErrorKind::WriteFailed;
        // The status the main thread looked at cannot tell every rewrite of the file the document
        // reads from; the serialiser compares its bytes, and such a file is the user's to decide
        // on, not a failure to try again.
        if (serialised.kind == PDFErrorKind::FileRewritten)
            outcome->failure.change = ZVFileChange::rewrittenInPlace;
    }
    return bytes;
}

// What the atomic write asks before it replaces the file: the check of the written file (what it
// refused the file for lands in `refusedAs`), whether the file is still the one the document
// knows, and whether the program began to end.
ZVAtomicWriteChecks writeChecks(const WritePayload& payload, PDFSavingService::WriteGate& gate, const QString& path,
                                PDFErrorKind* refusedAs)
{
    ZVAtomicWriteChecks checks;
    checks.verify = [&payload, &gate, refusedAs](const QString& written, QString* why) {
        if (gate.isClosed()) {
            if (why)
                *why = QStringLiteral("The program ended before the file was written.");
            return false;
        }
        if (!payload.check)
            return true;
        PDFError refused;
        const bool passes = payload.check(written, &refused);
        if (!passes && refused.isError())
            *refusedAs = refused.kind;
        if (why)
            *why = refused.message;
        return passes;
    };
    // As late as can be: a file another program put there since the document last knew it is
    // not replaced without the user's word.
    checks.mayReplace = [&payload, path, &gate] {
        if (gate.isClosed())
            return false;
        return !payload.expectedFile || !ZVFileChangedSince(path, *payload.expectedFile, payload.expectedDigest);
    };
    // "Quit Anyway" ends the program without the file: the write gives up between its parts.
    checks.stop = [&gate] { return gate.isClosed(); };
    return checks;
}

// Once the file is in place (or the write failed): its attributes, the file as now known, and the
// failure, if any, in its kind.
void noteWriteResult(const WritePayload& payload, PDFSavingService::WriteGate& gate, const QString& path,
                     ZVAtomicWriteResult result, const QByteArray& bytes, PDFError failure,
                     PDFSavingService::WriteOutcome* outcome)
{
    // Also after a failed write: the attributes (the reading position) still belong to the file
    // that is there. Their failures are not the save's failure.
    for (const auto& item : payload.xattrItems)
        ZVSetXAttr(payload.target, item.name, item.data);
    // Putting the file in place and writing its attributes moved its status-change time. The file
    // is known with it, or the next save would read all of it (on the main thread, a tenth of a
    // second for a large manual) to tell it from another program's: only where it is still the
    // file written, with the size and modification time written, so a change meanwhile is still
    // noticed.
    if (result == ZVAtomicWriteResult::written && outcome->written) {
        const std::optional<ZVFileIdentity> now = ZVFileIdentity::ofPath(path);
        const ZVFileIdentity& was = *outcome->written;
        if (now && now->isSameFile(was) && now->size == was.size && now->modificationSeconds == was.modificationSeconds
            && now->modificationNanoseconds == was.modificationNanoseconds)
            outcome->written = now;
    }
    if (result == ZVAtomicWriteResult::written) {
        if (payload.openedFileCheck)
            payload.openedFileCheck();
        // So that a file later only touched is still known as this one.
        outcome->writtenDigest = PDFFileDigest::ofBytes(bytes);
        return;
    }
    // A stopped write failed as much as any other: the file is not saved. One the end of the
    // program stopped says so.
    if (result == ZVAtomicWriteResult::stopped || gate.isClosed())
        failure.kind = PDFErrorKind::WriteStopped;
    outcome->failure.error = failure;
}

// None when the process began to end before the write made any file: then nothing was written.
std::optional<PDFSavingService::WriteOutcome> writePayload(const WritePayload& payload,
                                                           PDFSavingService::WriteGate& gate)
{
    PDFSavingService::WriteOutcome outcome;
    QString notice;
    QByteArray bytes = serialisedBytes(payload, &notice, &outcome);
    if (bytes.isEmpty())
        return outcome;
    // From here on files are made: the end of the process waits for this part, and brings it to
    // its end early, with the old file kept and the new one removed.
    if (!gate.enter())
        return std::nullopt;
    const struct Leave {
        PDFSavingService::WriteGate& gate;
        ~Leave() { gate.leave(); }
    } leave{gate};
    QString error;
    // What the check of the written file refused it for (a file system failure otherwise).
    PDFErrorKind refusedAs = PDFErrorKind::FileSystem;
    const QString path = FileNames::pathFromFileURL(payload.target);
    const ZVAtomicWriteChecks checks = writeChecks(payload, gate, path, &refusedAs);
    ZVAtomicWriteResult result = ZVWriteFileAtomically(path, bytes, &error, checks, &outcome.written,
                                                       {payload.prefix->fd(), payload.prefix->length()});
    // A damaged file can read one way as opened and another once written (through an update
    // appended to it, or where a page is not named a page): the document is then written whole,
    // as it was read and shown, and the same check decides.
    if (result == ZVAtomicWriteResult::failed && ZVSaveFailure::isWrittenFileRefusal(refusedAs)
        && payload.serialise.wholeFile && !gate.isClosed()) {
        PDFError whole;
        QString wholeNotice;
        QByteArray rewritten = payload.serialise.wholeFile(&whole, &wholeNotice);
        if (!rewritten.isEmpty()) {
            bytes = std::move(rewritten);
            notice = wholeNotice;
            refusedAs = PDFErrorKind::FileSystem;
            error.clear();
            result = ZVWriteFileAtomically(path, bytes, &error, checks, &outcome.written, {});
        }
    }
    if (result == ZVAtomicWriteResult::notReplaced) {
        // The attributes are this document's, not the other program's file's.
        outcome.failure.change = ZVFileChange::replaced;
        return outcome;
    }
    noteWriteResult(payload, gate, path, result, bytes, {refusedAs, error}, &outcome);
    if (result == ZVAtomicWriteResult::written)
        outcome.notice = notice;
    return outcome;
}

// The saver answers for the document's changes from now on. The news of a page change makes the
// sidebars read the whole page list again, which a save of annotations alone must not cost at any
// length of document: it goes out only where pages changed; the annotation count's comes last,
// when every count is 0, so whatever shows the document as changed hears that it no longer is.
void takeOverChangeCount(ZVDocument& document)
{
    if (document.numberOfPageChanges() != 0)
        document.setNumberOfPageChanges(0);
    document.setNumberOfOtherChanges(0);
    document.setNumberOfAnnotationChanges(0);
}

void postChangeNotifications(const ZVDocument& document)
{
    document.postToViews(PDFView_DocumentAnnDidChange);
    document.postToViews(PDFView_DocumentPageDidChange);
}

QString fileTitle(const QUrl& url)
{
    return url.isLocalFile() ? FileNames::displayedFileName(QFileInfo(FileNames::pathFromFileURL(url)).fileName())
                             : url.toDisplayString();
}

} // namespace

QString ZVSavingFileKey(const QUrl& url)
{
    if (url.isEmpty())
        return {};
    if (!url.isLocalFile())
        return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments).toString();
    const QString path = QDir::cleanPath(QFileInfo(FileNames::pathFromFileURL(url)).absoluteFilePath());
    const QString canonical = FileNames::canonicalPath(path);
    return canonical.isEmpty() ? path : canonical;
}

// ---- PDFSavingService -------------------------------------------------------------------------

PDFSavingService::PDFSavingService(QObject* parent)
    : QObject(parent)
    , m_fast(std::make_unique<TaskExcutor>(*this, 3, QStringLiteral("ZV.SmallFileQueue"), QThread::NormalPriority))
    , m_slow(std::make_unique<TaskExcutor>(*this, 1, QStringLiteral("ZV.BigFileQueue"), QThread::LowPriority))
{
}

PDFSavingService::~PDFSavingService()
{
    m_fast->queue().waitForDone();
    m_slow->queue().waitForDone();
}

PDFSavingService& PDFSavingService::shared()
{
    static std::once_flag once;
    // Never deleted: quitting is held up for saves by the application's own quit, and "Quit
    // Anyway" means a save being written is dropped (it writes beside the file, so the file keeps
    // what was last saved) and the program ends without waiting for it (stopWritingForExit).
    static PDFSavingService* service = nullptr;
    std::call_once(once, [] {
        service = new PDFSavingService;
        service->installAsSaveHandler();
        // A process that ends by returning from main (the tests do) destroys its application
        // object before its static state: a worker still in the PDF libraries would find that
        // state gone under it. The program itself ends early instead where a worker is busy.
        qAddPostRoutine([] {
            if (!service->stopWritingForExit())
                return;
            service->m_fast->queue().waitForDone();
            service->m_slow->queue().waitForDone();
        });
    });
    return *service;
}

bool PDFSavingService::stopWritingForExit()
{
    m_gate.closeAndWait();
    return m_fast->queue().activeThreadCount() > 0 || m_slow->queue().activeThreadCount() > 0;
}

bool PDFSavingService::isStoppedForExit() const
{
    return m_gate.isClosed();
}

// ---- WriteGate --------------------------------------------------------------------------------

bool PDFSavingService::WriteGate::enter()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    ++m_inside;
    return true;
}

void PDFSavingService::WriteGate::leave()
{
    std::lock_guard lock(m_mutex);
    if (--m_inside == 0)
        m_left.notify_all();
}

bool PDFSavingService::WriteGate::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void PDFSavingService::WriteGate::closeAndWait()
{
    std::unique_lock lock(m_mutex);
    m_closed = true;
    m_left.wait(lock, [this] { return m_inside == 0; });
}

void PDFSavingService::installAsSaveHandler()
{
    QPointer<PDFSavingService> self(this);
    ZVDocument::setSaveHandler(
        [self](const std::shared_ptr<ZVDocument>& document) { return self && self->addTask(document); });
    ZVDocument::setSaveIntoHandler([self](const std::shared_ptr<ZVDocument>& document, const QUrl& url) {
        return self && self->addTaskInto(document, url);
    });
}

qint64 PDFSavingService::numberOfTasks() const
{
    return m_fast->numberOfTasks() + m_slow->numberOfTasks() + m_openQuestions;
}

bool PDFSavingService::addTask(const std::shared_ptr<ZVDocument>& document)
{
    if (!document)
        return false;
    TaskExcutor& excutor = document->pageCount() >= kBigFilePageCount ? *m_slow : *m_fast;
    return excutor.addTask(document);
}

bool PDFSavingService::addTaskInto(const std::shared_ptr<ZVDocument>& document, const QUrl& url)
{
    if (!document || url.isEmpty())
        return false;
    TaskExcutor& excutor = document->pageCount() >= kBigFilePageCount ? *m_slow : *m_fast;
    return excutor.addTask(document, url);
}

std::shared_ptr<ZVDocument> PDFSavingService::getDocumentByURL(const QUrl& url) const
{
    if (auto document = m_fast->getDocumentByURL(url))
        return document;
    return m_slow->getDocumentByURL(url);
}

bool PDFSavingService::hasTaskFor(const ZVDocument* document) const
{
    for (const TaskExcutor* excutor : {m_fast.get(), m_slow.get()})
        for (const RefArray<std::shared_ptr<Task>>* list : {&excutor->m_pendingTasks, &excutor->m_runningTasks})
            for (const auto& task : *list)
                if (task->document.get() == document)
                    return true;
    return false;
}

void PDFSavingService::beginAwaiting(const ZVDocument* document)
{
    if (m_awaited[document]++ == 0)
        m_awaitedFailures.remove(document);
}

ZVSaveFailure PDFSavingService::endAwaiting(const ZVDocument* document)
{
    const ZVSaveFailure failure = m_awaitedFailures.value(document);
    if (auto awaited = m_awaited.find(document); awaited != m_awaited.end() && --*awaited <= 0) {
        m_awaited.erase(awaited);
        m_awaitedFailures.remove(document);
    }
    return failure;
}

bool PDFSavingService::isFileBeingWritten(const QString& fileKey) const
{
    if (fileKey.isEmpty())
        return false;
    for (const TaskExcutor* excutor : {m_fast.get(), m_slow.get()})
        for (const auto& task : excutor->m_runningTasks)
            if (task->runningFileKey == fileKey)
                return true;
    return false;
}

qint64 PDFSavingService::takeOverWaitingTasks(const QString& fileKey, const ZVDocument* document)
{
    // Both executors: a document that grew past the slow executor's threshold may still have an
    // older task waiting in the other one, which must not be written after the newer one.
    qint64 taken = 0;
    for (TaskExcutor* excutor : {m_fast.get(), m_slow.get()}) {
        excutor->m_pendingTasks.removeIf([&](const std::shared_ptr<Task>& task) {
            if (ZVSavingFileKey(task->URL) != fileKey)
                return false;
            // The replaced task's changes will be in the newer task's data; a document that is
            // not this one loses its save (the newer file wins), as it always did.
            if (task->document.get() == document)
                taken += task->numberOfChanges;
            return true;
        });
    }
    return taken;
}

void PDFSavingService::schedulePendingTasks()
{
    m_fast->schedulePendingTasks();
    m_slow->schedulePendingTasks();
}

void PDFSavingService::finishTask(TaskExcutor& excutor, const std::shared_ptr<Task>& task, const WriteOutcome& outcome)
{
    const ZVSaveFailure& failure = outcome.failure;
    excutor.m_runningTasks.remove(task);
    task->runningFileKey.clear();
    bool givesUp = false;
    const bool fileChanged = failure.change != ZVFileChange::none;
    ZVDocument& document = *task->document;
    if (failure) {
        // The changes are not in the file: the document counts them again, and says so.
        document.setNumberOfChanges(document.numberOfChanges() + task->numberOfChanges);
        task->numberOfChanges = 0;
        postChangeNotifications(document);
        // Another program's file is never retried blindly: the user decides.
        if (!fileChanged) {
            task->numberOfFailure += 1;
            if (task->numberOfFailure < kMaxAttempts)
                excutor.m_pendingTasks.push(task);
            else
                givesUp = true;
        }
    } else if (task->intoNewFile) {
        // Only now that it is written is the new file the document's.
        document.setFileURL(task->URL);
        document.setKnownFileIdentity(outcome.written, outcome.writtenDigest);
        document.postToViews(PDFView_URLDidChange);
    } else if (outcome.written && ZVSavingFileKey(document.fileURL()) == ZVSavingFileKey(task->URL)) {
        document.setKnownFileIdentity(outcome.written, outcome.writtenDigest);
    }
    const QUrl url = task->URL;
    // Every later save of the document would say the same again.
    const bool tells = !failure && !outcome.notice.isEmpty() && document.takeFirstShowingOf(outcome.notice);
    if (fileChanged)
        askAboutFileChange(task->document, failure.change);
    // A caller that awaits the document tells the user, with what can be done about it.
    if (givesUp && m_awaited.contains(&document)) {
        m_awaitedFailures.insert(&document, failure);
        givesUp = false;
    }
    // Other files go on being saved while the user reads the alert.
    schedulePendingTasks();
    emit taskDidFinish(url, failure);
    if (givesUp) {
        ZVAlert alert;
        alert.style = ZVAlert::Style::critical;
        alert.messageText = failure.headline(fileTitle(url));
        alert.informativeText = failure.text();
        ZVAlertPresenter::current().runModal(alert);
    }
    if (tells) {
        ZVAlert alert;
        alert.style = ZVAlert::Style::warning;
        alert.messageText = QStringLiteral("The document \u201C%1\u201D was saved.").arg(fileTitle(url));
        alert.informativeText = outcome.notice;
        ZVAlertPresenter::current().runModal(alert);
    }
}

void PDFSavingService::askAboutFileChange(const std::shared_ptr<ZVDocument>& document, ZVFileChange change)
{
    // The task has ended; the question comes on a later turn of the main loop, and until it has
    // been answered the service counts it, so quitting waits for the user's word instead of
    // dropping the changes.
    ++m_openQuestions;
    QMetaObject::invokeMethod(
        this,
        [this, document, change] {
            ZVAskAboutFileChange(document, change);
            --m_openQuestions;
        },
        Qt::QueuedConnection);
}

// ---- TaskExcutor ------------------------------------------------------------------------------

PDFSavingService::TaskExcutor::TaskExcutor(PDFSavingService& service, int concurrency, const QString& label,
                                           QThread::Priority priority)
    : m_service(service)
    , m_concurrency(concurrency)
{
    m_queue.setObjectName(label);
    m_queue.setMaxThreadCount(concurrency);
    m_queue.setThreadPriority(priority);
    m_queue.setStackSize(kWriterStackBytes);
}

PDFSavingService::TaskExcutor::~TaskExcutor()
{
    m_queue.waitForDone();
}

bool PDFSavingService::TaskExcutor::addTask(const std::shared_ptr<ZVDocument>& document, const QUrl& into)
{
    if (!document)
        return false;
    const QUrl url = into.isEmpty() ? document->fileURL() : into;
    if (url.isEmpty())
        return false;
    const qint64 replaced = m_service.takeOverWaitingTasks(ZVSavingFileKey(url), document.get());
    auto task = std::make_shared<Task>();
    task->URL = url;
    task->document = document;
    task->intoNewFile = !into.isEmpty() && ZVSavingFileKey(into) != ZVSavingFileKey(document->fileURL());
    task->numberOfChanges = document->numberOfChanges() + replaced;
    takeOverChangeCount(*document);
    m_pendingTasks.push(task);
    schedulePendingTasks();
    return true;
}

std::shared_ptr<ZVDocument> PDFSavingService::TaskExcutor::getDocumentByURL(const QUrl& url) const
{
    if (auto task = findTask(url, m_pendingTasks))
        return task->document;
    if (auto task = findTask(url, m_runningTasks))
        return task->document;
    return nullptr;
}

std::shared_ptr<PDFSavingService::Task>
PDFSavingService::TaskExcutor::findTask(const QUrl& url, const RefArray<std::shared_ptr<Task>>& list) const
{
    const QString key = ZVSavingFileKey(url);
    if (key.isEmpty())
        return nullptr;
    for (const auto& task : list)
        if (ZVSavingFileKey(task->URL) == key)
            return task;
    return nullptr;
}

void PDFSavingService::TaskExcutor::schedulePendingTasks()
{
    while (m_runningTasks.count() < m_concurrency && !m_pendingTasks.isEmpty()) {
        const auto head = *m_pendingTasks.first();
        // In order: nothing behind a task whose file is being written starts before it.
        if (m_service.isFileBeingWritten(ZVSavingFileKey(head->intoNewFile ? head->URL : head->document->fileURL())))
            return;
        dispatch(*m_pendingTasks.pop());
    }
}

void PDFSavingService::TaskExcutor::dispatch(const std::shared_ptr<Task>& task)
{
    ZVDocument& document = *task->document;
    WritePayload payload = producePayload(document, *task);
    // The data holds every change made while the task waited: it answers for them too. A retry
    // leaves the count with the document, which shows as changed until a save has succeeded.
    if (const qint64 since = document.numberOfChanges(); since != 0 && task->numberOfFailure == 0) {
        task->numberOfChanges += since;
        takeOverChangeCount(document);
    }
    task->runningFileKey = ZVSavingFileKey(payload.target);
    m_runningTasks.append(task);

    PDFSavingService* service = &m_service;
    TaskExcutor* excutor = this;
    const WriteHook hook = m_service.m_writeHook;
    m_queue.start([service, excutor, task, hook, payload = std::move(payload)] {
        WorkerPool::runAsBatchWork();
        // The process is ending: nothing more is begun.
        if (service->m_gate.isClosed())
            return;
        if (hook && payload.target.isLocalFile())
            hook(FileNames::pathFromFileURL(payload.target));
        const std::optional<WriteOutcome> written = writePayload(payload, service->m_gate);
        if (!written)
            return;
        const WriteOutcome outcome = *written;
        // The service outlives its workers (its destructor waits for them); a call queued to it
        // runs on the main thread, or not at all once the service is gone.
        QMetaObject::invokeMethod(
            service, [service, excutor, task, outcome] { service->finishTask(*excutor, task, outcome); },
            Qt::QueuedConnection);
    });
}
