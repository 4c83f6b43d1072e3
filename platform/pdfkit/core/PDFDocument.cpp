#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFOutlinePreview.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/internal/KnownGeometries.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/PageCopy.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/RecentPageParts.h"
#include "pdfkit/core/internal/ReferenceCeiling.h"

#include "foundation/FileNames.h"
#include "foundation/NotificationCenter.h"
#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <thread>

#include <algorithm>
#include <utility>

using namespace zvmu;

PDFDocument::PDFDocument()
    : d(std::make_unique<PDFDocumentPrivate>())
{
    MuError e;
    d->core = createEmptyDocument(&e);
    if (!d->core)
        d->error = {PDFErrorKind::WriteFailed, QStringLiteral("Cannot create a PDF document: %1").arg(e.text())};
}

PDFDocument::~PDFDocument()
{
    cancelFindString();
    for (auto& slot : d->pageSlots)
        if (slot.page) {
            std::lock_guard lock(slot.page->d->mutex);
            slot.page->d->document.reset();
        }
    // What the process keeps of the pages used last would otherwise keep this document's for as
    // long as no other pages take their place.
    if (d->core) {
        zvpage::forgetRecentTextOf(d->core.get());
        zvpage::forgetRecentListsOf(d->core.get());
    }
}

namespace {

bool openInto(PDFDocumentPrivate* d, pdf_document* doc, const MuError& e)
{
    if (!doc) {
        d->error = {PDFErrorKind::NotPDF,
                    QStringLiteral("The file is not a PDF document or is too damaged to open (%1).").arg(e.text())};
        return false;
    }
    d->core = std::make_shared<DocCore>(doc);
    d->encrypted = doc->crypt != nullptr;
    fz_context* c = ctx();
    int needs = 0;
    fz_try(c) needs = pdf_needs_password(c, doc);
    fz_catch(c) needs = 1;
    d->locked = needs != 0;
    d->userPasswordKnown = !d->locked; // opens with the empty user password
    return true;
}

} // namespace

// Whether the read was given up; then the error says so.
static bool stopped(PDFDocumentPrivate* d, const QString& path, const std::shared_ptr<const std::atomic<bool>>& stop)
{
    if (!stop || !stop->load())
        return false;
    d->error = {PDFErrorKind::ReadStopped, QStringLiteral("Reading \"%1\" was stopped.").arg(path)};
    return true;
}

// Tells the pages made in slots [from, to) where they now are.
static void renumberPages(PDFDocumentPrivate* d, size_t from, size_t to)
{
    to = std::min(to, d->pageSlots.size());
    for (size_t i = from; i < to; ++i)
        if (const auto& page = d->pageSlots[i].page)
            page->privateData()->indexInDocument.store(int(i), std::memory_order_relaxed);
}

// Reads the page list and labels of an open, unlocked document.
static bool loadPages(PDFDocumentPrivate* d)
{
    MuError e;
    fz_context* c = ctx();
    std::lock_guard lock(d->core->mutex);
    const int n = countPages(c, d->core->doc, &e);
    if (n < 0) {
        d->error = {PDFErrorKind::PagesUnreadable,
                    QStringLiteral("The document's pages cannot be read (%1).").arg(e.text())};
        return false;
    }
    if (n == 0) {
        d->error = {PDFErrorKind::PagesUnreadable, QStringLiteral("The document has no pages that can be read.")};
        return false;
    }
    bool hadLabels = false;
    std::vector<LabelSpec> labels = readPageLabels(c, d->core->doc, n, &hadLabels);
    d->hasLabels = hadLabels;
    d->pageSlots.assign(size_t(n), {});
    ++d->pageListGeneration;
    d->labelsInFileGeneration = d->pageListGeneration;
    for (int i = 0; i < n; ++i)
        d->pageSlots[size_t(i)].label = labels[size_t(i)];
    return true;
}

bool PDFDocument::initWithURL(const QUrl& url)
{
    if (!url.isLocalFile()) {
        d->error = {PDFErrorKind::NotLocalFile,
                    QStringLiteral("Only local files can be opened: %1").arg(url.toString())};
        return false;
    }
    return initWithFile(FileNames::pathFromFileURL(url));
}

bool PDFDocument::initWithFile(const QString& path)
{
    return initWithFile(path, nullptr);
}

bool PDFDocument::initWithFile(const QString& path, std::shared_ptr<const std::atomic<bool>> stop)
{
    // Asked of the system by the name's own bytes (QFileInfo would read a name that is not UTF-8
    // as another one).
    const QString absolutePath = QDir::isAbsolutePath(path)
                                     ? QDir::cleanPath(path)
                                     : QDir::cleanPath(FileNames::currentDirectory() + u'/' + path);
    if (!FileNames::exists(absolutePath)) {
        d->error = {PDFErrorKind::FileMissing, QStringLiteral("The file \"%1\" does not exist.").arg(path)};
        return false;
    }
    if (!FileNames::isRegularFile(absolutePath) || !FileNames::isReadable(absolutePath)) {
        d->error = {PDFErrorKind::FileUnreadable, QStringLiteral("The file \"%1\" cannot be read.").arg(path)};
        return false;
    }
    MuError e;
    const QByteArray nativePath = FileNames::bytesFromFileName(absolutePath);
    // Opened before MuPDF opens it, so a change in between shows as a change.
    std::shared_ptr<BackingFile> backingFile = BackingFile::open(nativePath.constData());
    pdf_document* doc =
        backingFile ? openFile(ctx(), backingFile, stop, &e) : openFile(ctx(), nativePath.constData(), &e);
    if (!openInto(d.get(), doc, e)) {
        stopped(d.get(), path, stop);
        return false;
    }
    d->core->backingFile = std::move(backingFile);
    d->url = FileNames::fileURLFromPath(absolutePath);
    // What a stopped read answers may be a document made of what it read so far.
    if ((!d->locked && !loadPages(d.get())) || stopped(d.get(), path, stop)) {
        d->core.reset();
        d->url.clear();
        stopped(d.get(), path, stop);
        return false;
    }
    return true;
}

bool PDFDocument::initWithData(const QByteArray& data)
{
    if (data.isEmpty()) {
        d->error = {PDFErrorKind::NoData, QStringLiteral("The data is empty.")};
        return false;
    }
    MuError e;
    pdf_document* doc =
        openMemory(ctx(), reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), &e);
    if (!openInto(d.get(), doc, e))
        return false;
    if (!d->locked && !loadPages(d.get())) {
        d->core.reset();
        return false;
    }
    return true;
}

std::shared_ptr<PDFDocument> PDFDocument::documentWithFile(const QString& path, PDFError* error)
{
    auto doc = std::make_shared<PDFDocument>();
    if (doc->initWithFile(path))
        return doc;
    if (error)
        *error = doc->error();
    return nullptr;
}

std::shared_ptr<PDFDocument> PDFDocument::documentWithData(const QByteArray& data, PDFError* error)
{
    auto doc = std::make_shared<PDFDocument>();
    if (doc->initWithData(data))
        return doc;
    if (error)
        *error = doc->error();
    return nullptr;
}

PDFError PDFDocument::error() const
{
    return d->error;
}

QUrl PDFDocument::documentURL() const
{
    return d->url;
}

// ---- security ---------------------------------------------------------------------------------

bool PDFDocument::isEncrypted() const
{
    return d->encrypted;
}

bool PDFDocument::isLocked() const
{
    return d->locked;
}

bool PDFDocument::unlockWithPassword(const QString& password)
{
    if (!d->core)
        return false;
    fz_context* c = ctx();
    int result = 0;
    fz_var(result);
    {
        std::lock_guard lock(d->core->mutex);
        const QByteArray pw = password.toUtf8();
        tryMu(c, [&] { result = pdf_authenticate_password(c, d->core->doc, pw.constData()); });
    }
    if (result == 0)
        return false;
    if (result & 2) {
        d->userPassword = password.toUtf8();
        d->userPasswordKnown = true;
    }
    if (result & 4) {
        d->ownerUnlocked = true;
        d->ownerPassword = password.toUtf8();
        d->ownerPasswordKnown = true;
    }
    if (d->locked) {
        if (!loadPages(d.get()))
            return false;
        d->locked = false;
        NotificationCenter::defaultCenter().post(PDFDocumentDidUnlockNotification, this);
    }
    return true;
}

namespace {
bool permits(PDFDocumentPrivate* d, fz_permission p)
{
    if (!d->core || !d->encrypted || d->ownerUnlocked)
        return true;
    fz_context* c = ctx();
    std::lock_guard lock(d->core->mutex);
    int ok = 0;
    fz_var(ok);
    tryMu(c, [&] { ok = pdf_has_permission(c, d->core->doc, p); });
    return ok;
}
} // namespace

bool PDFDocument::allowsPrinting() const
{
    return permits(d.get(), FZ_PERMISSION_PRINT);
}
bool PDFDocument::allowsCopying() const
{
    return permits(d.get(), FZ_PERMISSION_COPY);
}

// ---- pages ----------------------------------------------------------------------------------

int PDFDocument::pageCount() const
{
    return d->locked ? 0 : int(d->pageSlots.size());
}

std::shared_ptr<PDFPage> PDFDocument::pageAtIndex(int index)
{
    if (d->locked || index < 0 || index >= int(d->pageSlots.size()) || !d->core)
        return nullptr;
    if (const auto& made = d->pageSlots[size_t(index)].page)
        return made;
    MuError e;
    pdf_obj* obj = nullptr;
    std::shared_ptr<const PageGeometry> known;
    {
        std::lock_guard lock(d->core->mutex);
        obj = pageObject(ctx(), d->core.get(), index, &e);
        if (d->core->knownGeometries)
            known = d->core->knownGeometries->at(index, d->core->pageTreeGeneration);
    }
    if (!obj)
        return nullptr;
    auto page = zvpage::pageAtIndexWithObject(this, index, &obj, std::move(known));
    if (obj)
        pdf_drop_obj(ctx(), obj);
    return page;
}

namespace {

// Each step of taking the outline in in a turn of the event loop of its own, so that they do not
// add up to one long stop; the outline's table of contents can show as soon as it is in, while
// the pages' geometry is still being read.
// The answer to readPagesInBackground, given once both the worker has ended and the outline it
// read is in (main thread): what the answer starts may ask for the outline, which must not be
// read a second time then.
struct PendingAnswer {
    std::function<void()> answer;
    int waitingFor = 2;

    void oneDone()
    {
        if (--waitingFor == 0 && answer)
            answer();
    }
};

void adoptOutlineInTurns(std::weak_ptr<PDFDocument> self, std::shared_ptr<OutlineRead> outline,
                         std::shared_ptr<PendingAnswer> pending)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = std::move(self), outline = std::move(outline), pending = std::move(pending)]() mutable {
            const auto document = self.lock();
            if (document && outline && adoptOutlineStep(document.get(), document->privateData(), outline)) {
                adoptOutlineInTurns(std::move(self), std::move(outline), std::move(pending));
                return;
            }
            if (document && outline && document->isOutlineRead())
                NotificationCenter::defaultCenter().post(PDFDocumentOutlineDidLoadNotification, document.get());
            // What the read leaves (a long outline's titles and destinations) is let go on a
            // worker: let go here, with the event once it was handled, it held the window 30-40 ms,
            // each destination waiting for the document's lock that reading the pages' sizes holds.
            if (outline)
                WorkerPool::named(QStringLiteral("PDFDocumentReaders"), 2)
                    ->start([outline = std::move(outline)]() mutable { outline.reset(); });
            pending->oneDone();
        },
        Qt::QueuedConnection);
}

// A preview of the outline, when one is still wanted and the page maps (which make reading the
// whole outline quick) are not there yet.
std::shared_ptr<OutlineRead> readPreviewUnlessMapped(const DocCorePtr& core)
{
    // One hold for the walk, as for the whole outline below.
    std::lock_guard lock(core->mutex);
    if (core->outlineTaken || core->doc->fwd_page_map)
        return nullptr;
    return readOutlinePreview(core);
}

void adoptOutlinePreviewLater(std::weak_ptr<PDFDocument> self, std::shared_ptr<OutlineRead> preview)
{
    if (!preview)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = std::move(self), preview = std::move(preview)]() mutable {
            const auto document = self.lock();
            if (document && adoptOutlinePreview(document.get(), document->privateData(), *preview))
                NotificationCenter::defaultCenter().post(PDFDocumentOutlinePreviewDidLoadNotification, document.get());
            // As for the outline: what the read holds is let go off the main thread.
            WorkerPool::named(QStringLiteral("PDFDocumentReaders"), 2)->start([preview = std::move(preview)]() mutable {
                preview.reset();
            });
        },
        Qt::QueuedConnection);
}

// Reads the geometry of every page in the page maps into the core's table, a step at a time, so
// that the page objects a layout makes read none. Stops where the page tree changes meanwhile.
void readGeometriesInSteps(const DocCorePtr& core, quint64 tree)
{
    constexpr int kStepPages = 1024;
    for (int from = 0;; from += kStepPages) {
        std::lock_guard lock(core->mutex);
        pdf_document* doc = core->doc;
        if (core->pageTreeGeneration != tree || !doc->fwd_page_map || from >= doc->map_page_count)
            return;
        if (!core->knownGeometries)
            core->knownGeometries = std::make_unique<KnownGeometries>();
        core->knownGeometries->read(ctx(), doc, tree, from, from + kStepPages);
    }
}

// Reads what the file's objects refer to, a batch at a time, so that the document's first change
// finds its new objects' numbers settled (numberNewObjectsAboveReferences) and reads nothing.
void readReferencesInSteps(const DocCorePtr& core)
{
    constexpr int kObjectsAStep = 2048;
    for (;;) {
        while (core->mutex.mainThreadWaiting())
            std::this_thread::yield();
        std::lock_guard lock(core->mutex);
        if (!core->referenceScan)
            core->referenceScan = std::make_unique<ReferenceScan>();
        if (core->referenceScan->done) {
            numberNewObjectsAboveReferences(ctx(), core.get());
            return;
        }
        readReferences(ctx(), core->doc, core->referenceScan.get(), kObjectsAStep);
    }
}

} // namespace

void PDFDocument::readPagesInBackground(QObject* receiver, std::function<void()> done)
{
    const QPointer<QObject> target(receiver);
    // Answered on the main thread, where the receiver is checked.
    auto answer = [target, done = std::move(done)] {
        if (target && done)
            done();
    };
    const DocCorePtr core = d->locked ? nullptr : d->core;
    if (!core) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), answer, Qt::QueuedConnection);
        return;
    }
    const std::weak_ptr<PDFDocument> self = weak_from_this();
    auto pending = std::make_shared<PendingAnswer>();
    pending->answer = std::move(answer);
    WorkerPool::named(QStringLiteral("PDFDocumentReaders"), 2)->start([core, self, pending] {
        WorkerPool::runAsBatchWork();
        std::shared_ptr<OutlineRead> outline;
        quint64 tree = 0;
        // The outline's rows show before the page maps are made (most of the time this takes):
        // the top-level items' pages are found without them, and the rest read below.
        adoptOutlinePreviewLater(self, readPreviewUnlessMapped(core));
        {
            std::lock_guard lock(core->mutex);
            loadPageMaps(ctx(), core.get());
            tree = core->pageTreeGeneration;
        }
        {
            // One hold of the lock for the whole walk: the outline's items are reached through
            // one another, and nothing may rewrite them between two steps. Read first, with the
            // page maps there: a window's table of contents waits for it.
            std::lock_guard lock(core->mutex);
            if (!core->outlineTaken)
                outline = readOutline(core);
        }
        adoptOutlineInTurns(self, std::move(outline), pending);
        // Let go in between: each hold is a wait for the main thread if it wants the document.
        readGeometriesInSteps(core, tree);
        readReferencesInSteps(core);
        // Every page's size is known now: the pages parsed to find them, and whatever MuPDF parsed
        // with them (the whole object stream a page lies in), are parsed again only as they are
        // shown.
        const int released = releaseParsedObjectsInHolds(core.get(), [&] { return core->pageTreeGeneration == tree; });
        // Giving memory back holds the C library's heaps, the main thread's among them, for
        // 20-80 ms at 48,000 pages: worth it only where many megabytes went, never for a few.
        constexpr int kObjectsWorthGivingBack = 8192;
        if (released >= kObjectsWorthGivingBack)
            returnFreedMemory();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [pending] { pending->oneDone(); }, Qt::QueuedConnection);
    });
}

namespace zvpage {

std::shared_ptr<PDFPage> pageAtIndexWithObject(PDFDocument* document, int index, pdf_obj** obj,
                                               std::shared_ptr<const PageGeometry> geometry)
{
    PDFDocumentPrivate* d = document->privateData();
    if (d->locked || index < 0 || index >= int(d->pageSlots.size()) || !d->core || !obj || !*obj)
        return nullptr;
    auto& slot = d->pageSlots[size_t(index)];
    if (slot.page)
        return slot.page;
    std::shared_ptr<PDFPage> page = d->delegate ? d->delegate->makePage() : nullptr;
    if (!page)
        page = std::make_shared<PDFPage>();
    {
        std::lock_guard lock(page->privateData()->mutex);
        // The page takes the caller's reference over: keeping and dropping one would take
        // MuPDF's allocation lock twice, which a worker extracting text holds often.
        page->privateData()->adoptBacking(d->core, std::exchange(*obj, nullptr));
        page->privateData()->document = document->weak_from_this();
        page->privateData()->label = slot.label;
        page->privateData()->geometry = std::move(geometry);
    }
    page->privateData()->indexInDocument.store(index, std::memory_order_relaxed);
    slot.page = page;
    return page;
}

} // namespace zvpage

int PDFDocument::indexForPage(const PDFPage* page) const
{
    if (!page || d->locked)
        return -1;
    const int index = page->d->indexInDocument.load(std::memory_order_relaxed);
    return index >= 0 && size_t(index) < d->pageSlots.size() && d->pageSlots[size_t(index)].page.get() == page ? index
                                                                                                               : -1;
}

void PDFDocument::holdPageChanges()
{
    ++d->pageChangeHolds;
    d->grafts.hold();
}

void PDFDocument::releasePageChanges()
{
    if (d->pageChangeHolds <= 0)
        return;
    d->grafts.release();
    if (--d->pageChangeHolds > 0)
        return;
    const int first = std::exchange(d->heldFirstChangedPage, -1);
    if (first >= 0)
        zvpage::postPagesChanged(this, first);
    pageChangesReleased();
}

bool PDFDocument::arePageChangesHeld() const
{
    return d->pageChangeHolds > 0;
}

void PDFDocument::holdPageCopies()
{
    d->grafts.hold();
}

void PDFDocument::releasePageCopies()
{
    d->grafts.release();
}

void PDFDocument::parseFirstPages(int count)
{
    if (!d->core || d->locked)
        return;
    std::lock_guard lock(d->core->mutex);
    fz_context* c = ctx();
    for (int i = 0; i < std::min(count, int(d->pageSlots.size())); ++i)
        tryMu(c, [&] { pdf_drop_obj(c, lookupPageObject(c, d->core->doc, i)); });
}

void PDFDocument::parseEveryObject()
{
    if (!d->core || d->locked)
        return;
    std::lock_guard lock(d->core->mutex);
    zvmu::parseEveryObject(ctx(), d->core->doc);
}

namespace {

// Asking for object 0's entry in the table of changes sets the table up and leaves the entry
// empty: reading passes over empty entries to the file's own, and a save writes none of them.
// Under the document's lock.
void setUpChangeTable(fz_context* c, pdf_document* doc)
{
    if (doc->num_incremental_sections > 0 || pdf_xref_len(c, doc) <= 0)
        return;
    tryMu(c, [&] { pdf_get_incremental_xref_entry(c, doc, 0); });
}

} // namespace

void PDFDocument::prepareForChanges()
{
    if (!d->core || d->locked)
        return;
    std::lock_guard lock(d->core->mutex);
    fz_context* c = ctx();
    pdf_document* doc = d->core->doc;
    setUpChangeTable(c, doc);
    // The root of the page tree, which every page inserted changes: MuPDF moves an object into
    // the table of changes only once it is parsed, so it is read first. One there already (an
    // earlier change or call put it there) is left as it is.
    tryMu(c, [&] {
        pdf_obj* pages = pdf_dict_getp(c, pdf_trailer(c, doc), "Root/Pages");
        if (pdf_is_indirect(c, pages) && pdf_is_dict(c, pages))
            pdf_xref_ensure_incremental_object(c, doc, pdf_to_num(c, pages));
    });
}

void PDFDocument::prepareChangeTable()
{
    if (!d->core || d->locked)
        return;
    std::lock_guard lock(d->core->mutex);
    setUpChangeTable(ctx(), d->core->doc);
}

void PDFDocument::prepareForChangesInBackground()
{
    if (!d->core || d->locked || std::exchange(d->changeTableAskedFor, d->core.get()) == d->core.get())
        return;
    WorkerPool::named(QStringLiteral("PDFDocumentReaders"), 2)->start([core = d->core] {
        WorkerPool::runAsBatchWork();
        std::lock_guard lock(core->mutex);
        setUpChangeTable(ctx(), core->doc);
        numberNewObjectsAboveReferences(ctx(), core.get());
    });
}

void PDFDocument::reservePages(int count)
{
    if (count > 0)
        d->pageSlots.reserve(d->pageSlots.size() + size_t(count));
    // Memory made ready for a growth that did not come is not held on to.
    d->readySlots->discard();
}

std::function<void(int)> PDFDocument::pageRoomPreparation() const
{
    using Allocator = decltype(d->pageSlots)::allocator_type;
    return [ready = d->readySlots, pages = d->pageSlots.size()](int count) {
        if (count > 0)
            if (const size_t length = Allocator::mappingLength(pages + size_t(count)))
                ready->prepare(length);
    };
}

bool PDFDocument::insertPage(const std::shared_ptr<PDFPage>& page, int index)
{
    if (!page || !d->core || d->locked)
        return false;
    // The index counts positions in the page list as it is now, before a page that is already
    // here is taken out; everything is checked before anything is taken out.
    if (index < 0 || index > int(d->pageSlots.size())) {
        d->error = {PDFErrorKind::PageOutOfRange, QStringLiteral("Page index %1 is out of range.").arg(index)};
        return false;
    }
    auto old = page->document();
    const int oldIndex = old ? old->indexForPage(page.get()) : -1;
    if (old.get() == this && oldIndex >= 0)
        return movePageWithinDocument(oldIndex, oldIndex < index ? index - 1 : index);
    if (old && oldIndex >= 0) {
        if (!old->removePageAtIndex(oldIndex))
            return false;
        if (old.get() == this && oldIndex < index)
            --index;
    }
    if (!insertDetachedPage(page, index)) {
        // Put the page back where it came from rather than lose it.
        if (old && oldIndex >= 0)
            old->insertPage(page, oldIndex);
        return false;
    }
    return true;
}

namespace {

// The fields pages of `source` brought into `core` so far; under core's lock.
FieldCopies& fieldCopiesFrom(DocCore* core, const DocCorePtr& source)
{
    auto& all = core->copiedFields;
    all.erase(std::remove_if(all.begin(), all.end(), [](const DocCore::CopiedFields& c) { return c.source.expired(); }),
              all.end());
    for (auto& entry : all)
        if (entry.source.lock() == source)
            return entry.fields;
    all.push_back({source, {}});
    return all.back().fields;
}

} // namespace

bool PDFDocument::insertDetachedPage(const std::shared_ptr<PDFPage>& page, int index)
{
    PageSnapshot s;
    if (!zvpage::snapshot(page.get(), &s)) {
        d->error = {PDFErrorKind::PageEditFailed, QStringLiteral("The page has no content that can be inserted.")};
        return false;
    }
    MuError e;
    fz_context* c = ctx();
    if (s.core == d->core) {
        std::lock_guard lock(d->core->mutex);
        numberNewObjectsAboveReferences(c, d->core.get());
        ++d->core->pageTreeGeneration;
        if (!insertPageObject(c, d->core->doc, index, s.obj, &e)) {
            d->error = {PDFErrorKind::PageEditFailed,
                        QStringLiteral("The page cannot be inserted (%1).").arg(e.text())};
            return false;
        }
        keepPageFieldsInForm(c, d->core->doc, s.obj);
    } else {
        std::scoped_lock lock(d->core->mutex, s.core->mutex);
        numberNewObjectsAboveReferences(c, d->core.get());
        ++d->core->pageTreeGeneration;
        bool backHome = false;
        {
            std::lock_guard pageLock(page->d->mutex);
            backHome = page->d->waitingToGoBackTo.lock() == d->core;
        }
        pdf_obj* copy =
            copyPageInto(c, d->core->doc, s.core->doc, s.obj, &e, &fieldCopiesFrom(d->core.get(), s.core),
                         d->grafts.sessionFor(d->core, s.core), backHome ? NamedLinks::Kept : NamedLinks::Resolved);
        const bool ok = copy && insertPageObject(c, d->core->doc, index, copy, &e);
        if (ok) {
            std::lock_guard pageLock(page->d->mutex);
            page->d->setBacking(d->core, copy);
        }
        if (copy)
            pdf_drop_obj(c, copy);
        if (!ok) {
            d->grafts.forget(d->core, s.core);
            d->error = {PDFErrorKind::PageEditFailed,
                        QStringLiteral("The page cannot be inserted (%1).").arg(e.text())};
            return false;
        }
    }
    {
        std::lock_guard pageLock(page->d->mutex);
        page->d->document = weak_from_this();
        page->d->dropCaches();
    }
    d->pageSlots.insert(d->pageSlots.begin() + index, PDFDocumentPrivate::Slot{page, LabelSpec{}});
    renumberPages(d.get(), size_t(index), d->pageSlots.size());
    // Annotations read in its earlier place (or document) are this document's to write now.
    if (page->d->annotationsLoaded)
        d->noteAnnotationsRead(page);
    ++d->pageListGeneration;
    zvpage::postPagesChanged(this, index);
    return true;
}

// The page leaves and re-enters the page tree under one hold of the lock: a background search
// walking the tree never sees it gone, so it cannot end in between and miss the page.
bool PDFDocument::movePageWithinDocument(int from, int to)
{
    const auto page = d->pageSlots[size_t(from)].page;
    PageSnapshot s;
    if (!page || !zvpage::snapshot(page.get(), &s) || s.core != d->core) {
        d->error = {PDFErrorKind::PageEditFailed, QStringLiteral("The page has no content that can be moved.")};
        return false;
    }
    if (from == to)
        return true;
    MuError e;
    fz_context* c = ctx();
    {
        std::lock_guard lock(d->core->mutex);
        {
            // What the page inherits from its place in the tree goes with it.
            std::lock_guard pageLock(page->d->mutex);
            flattenInheritable(c, page->d->obj);
        }
        ++d->core->pageTreeGeneration;
        if (!deletePage(c, d->core->doc, from, &e)) {
            d->error = {PDFErrorKind::PageEditFailed, QStringLiteral("The page cannot be moved (%1).").arg(e.text())};
            return false;
        }
        if (!insertPageObject(c, d->core->doc, to, s.obj, &e)) {
            d->error = {PDFErrorKind::PageEditFailed, QStringLiteral("The page cannot be moved (%1).").arg(e.text())};
            MuError ignored;
            if (!insertPageObject(c, d->core->doc, from, s.obj, &ignored))
                qWarning("A page could not be put back after a failed move.");
            return false;
        }
    }
    {
        std::lock_guard pageLock(page->d->mutex);
        page->d->dropCaches();
    }
    // Labels are the page tree's, by place: the moved page's slot starts without one.
    d->pageSlots.erase(d->pageSlots.begin() + from);
    d->pageSlots.insert(d->pageSlots.begin() + to, PDFDocumentPrivate::Slot{page, LabelSpec{}});
    renumberPages(d.get(), size_t(std::min(from, to)), size_t(std::max(from, to)) + 1);
    ++d->pageListGeneration;
    zvpage::postPagesChanged(this, std::min(from, to));
    return true;
}

bool PDFDocument::removePageAtIndex(int index)
{
    if (!d->core || d->locked || index < 0 || index >= int(d->pageSlots.size()))
        return false;
    auto page = d->pageSlots[size_t(index)].page;
    MuError e;
    fz_context* c = ctx();
    {
        std::lock_guard lock(d->core->mutex);
        if (page) {
            // The page may come back (undo, or a move to another document): keep what it
            // inherits from its place in the tree on the page itself.
            std::lock_guard pageLock(page->d->mutex);
            flattenInheritable(c, page->d->obj);
        }
        const quint64 treeBefore = d->core->pageTreeGeneration++;
        int removed = 0;
        if (!deletePage(c, d->core->doc, index, &e, &removed)) {
            d->error = {PDFErrorKind::PageEditFailed, QStringLiteral("The page cannot be removed (%1).").arg(e.text())};
            return false;
        }
        // The other pages' sizes, read ahead after opening, still hold: without them, a save
        // that writes the outline again would parse and keep every page it leads to.
        if (d->core->knownGeometries)
            d->core->knownGeometries->pageRemoved(index, treeBefore, d->core->pageTreeGeneration);
        d->core->removedPages.push_back(removed);
        leavePageFieldsOutOfForm(c, d->core->doc, removed);
    }
    if (page) {
        std::lock_guard pageLock(page->d->mutex);
        page->d->document.reset();
        page->d->dropCaches();
        page->d->indexInDocument.store(-1, std::memory_order_relaxed);
    }
    d->pageSlots.erase(d->pageSlots.begin() + index);
    renumberPages(d.get(), size_t(index), d->pageSlots.size());
    ++d->pageListGeneration;
    ++d->pageRemovals;
    zvpage::postPagesChanged(this, index);
    return true;
}

bool PDFDocument::exchangePageAtIndex(int indexA, int indexB)
{
    const int n = int(d->pageSlots.size());
    if (!d->core || d->locked || indexA < 0 || indexB < 0 || indexA >= n || indexB >= n)
        return false;
    if (indexA == indexB)
        return true;
    const int lo = std::min(indexA, indexB), hi = std::max(indexA, indexB);
    MuError e;
    fz_context* c = ctx();
    {
        std::lock_guard lock(d->core->mutex);
        pdf_obj* objLo = pageObject(c, d->core.get(), lo, &e);
        pdf_obj* objHi = pageObject(c, d->core.get(), hi, &e);
        bool ok = objLo && objHi;
        if (ok) {
            flattenInheritable(c, objLo);
            flattenInheritable(c, objHi);
            ++d->core->pageTreeGeneration;
            ok = deletePage(c, d->core->doc, hi, &e) && deletePage(c, d->core->doc, lo, &e)
                 && insertPageObject(c, d->core->doc, lo, objHi, &e)
                 && insertPageObject(c, d->core->doc, hi, objLo, &e);
        }
        pdf_drop_obj(c, objLo);
        pdf_drop_obj(c, objHi);
        if (!ok) {
            d->error = {PDFErrorKind::PageEditFailed,
                        QStringLiteral("The pages cannot be exchanged (%1).").arg(e.text())};
            return false;
        }
    }
    std::swap(d->pageSlots[size_t(lo)], d->pageSlots[size_t(hi)]);
    renumberPages(d.get(), size_t(lo), size_t(lo) + 1);
    renumberPages(d.get(), size_t(hi), size_t(hi) + 1);
    ++d->pageListGeneration;
    for (int i : {lo, hi})
        if (auto& p = d->pageSlots[size_t(i)].page) {
            std::lock_guard pageLock(p->d->mutex);
            p->d->dropCaches();
        }
    zvpage::postPagesChanged(this, lo);
    return true;
}

PDFDocumentDelegate* PDFDocument::delegate() const
{
    return d->delegate;
}

void PDFDocument::setDelegate(PDFDocumentDelegate* delegate)
{
    d->delegate = delegate;
}

// ---- selections over several pages -----------------------------------------------------------------

PDFSelection PDFDocument::selectionForEntireDocument()
{
    PDFSelection all(weak_from_this().lock());
    for (int i = 0; i < pageCount(); ++i)
        if (auto page = pageAtIndex(i)) {
            const int n = page->numberOfCharacters();
            if (n > 0)
                all.addRange(PDFTextRange{page, 0, n});
        }
    return all;
}

PDFSelection PDFDocument::selectionFromPage(const std::shared_ptr<PDFPage>& startPage, QPointF startPoint,
                                            const std::shared_ptr<PDFPage>& endPage, QPointF endPoint)
{
    if (!startPage || !endPage)
        return PDFSelection(weak_from_this().lock());
    if (startPage == endPage)
        return startPage->selectionFromPointToPoint(startPoint, endPoint);
    int a = indexForPage(startPage.get()), b = indexForPage(endPage.get());
    if (a < 0 || b < 0)
        return PDFSelection(weak_from_this().lock());
    auto first = startPage, last = endPage;
    if (a > b) {
        std::swap(a, b);
        std::swap(first, last);
        std::swap(startPoint, endPoint);
    }
    const int from = zvpage::text(first.get())->caretAt(startPoint);
    const int to = zvpage::text(last.get())->caretAt(endPoint);
    return selectionFromPage(first, from, last, to);
}

PDFSelection PDFDocument::selectionFromPage(const std::shared_ptr<PDFPage>& startPage, int startCharacter,
                                            const std::shared_ptr<PDFPage>& endPage, int endCharacter)
{
    PDFSelection selection(weak_from_this().lock());
    const int a = indexForPage(startPage.get()), b = indexForPage(endPage.get());
    if (a < 0 || b < 0 || a > b)
        return selection;
    for (int i = a; i <= b; ++i) {
        auto page = pageAtIndex(i);
        if (!page)
            continue;
        const int n = page->numberOfCharacters();
        const int from = i == a ? std::clamp(startCharacter, 0, n) : 0;
        const int to = i == b ? std::clamp(endCharacter, 0, n) : n;
        if (to > from)
            selection.addRange(PDFTextRange{page, from, to - from});
    }
    return selection;
}
