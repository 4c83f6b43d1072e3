// Writing: the model (page labels, outline, annotations) goes into the PDF objects, MuPDF
// serialises, and files are replaced atomically.
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSaveSerialisers.h"
#include "pdfkit/core/internal/AnnotationModelHooks.h"
#include "pdfkit/core/internal/AnnotationPrivate.h"
#include "pdfkit/core/internal/CompactFile.h"
#include "pdfkit/core/internal/EncryptionSource.h"
#include "pdfkit/core/internal/HugePages.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/MuTry.h"
#include "pdfkit/core/internal/OpenDocumentPacking.h"
#include "pdfkit/core/internal/PageReferences.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/ReadableStreams.h"
#include "pdfkit/core/internal/Reachable.h"
#include "pdfkit/core/internal/ReferenceCeiling.h"
#include "pdfkit/core/internal/SavePlan.h"
#include "pdfkit/core/internal/StreamOnlyContents.h"
#include "pdfkit/core/internal/WriteFailure.h"
#include "pdfkit/core/internal/WrittenObjects.h"

#include "foundation/FileNames.h"
#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace zvmu;

bool writeOutlineModel(PDFDocument* document, PDFDocumentPrivate* d, MuError* e);
bool outlineMayPointAtRemovedPages(PDFDocumentPrivate* d);

namespace {

Q_LOGGING_CATEGORY(lcSave, "zelvado.save")

std::atomic<bool> freshEncryptionForTesting{false};
// Set by a test before the write begins, never while one runs.
std::function<void()> wholeFileMadeHookForTesting;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes `bytes` into a new file beside `path` and renames it over `path`, by the name's own
// bytes: QSaveFile takes the name as text and would write a name that is not UTF-8 as another.
// The new file takes the old one's permissions, or those any new file of this user gets.
bool replaceFileWith(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray target = FileNames::bytesFromFileName(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray prefix = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".new-";
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, systemText(errno));
        return false;
    }
    struct stat old {};
    if (::stat(target.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    int failed = 0;
    while (left > 0 && !failed) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n == 0 || errno != EINTR) {
            failed = n == 0 ? EIO : errno;
        }
    }
    if (!failed && ::fsync(fd) != 0)
        failed = errno;
    if (::close(fd) != 0 && !failed)
        failed = errno;
    if (failed) {
        ::unlink(temporary.constData());
        *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, systemText(failed));
        return false;
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        *error = QStringLiteral("Cannot replace \"%1\": %2").arg(path, systemText(renameError));
        return false;
    }
    return true;
}

// Every page's label is gathered, so only where the page list changed since the file's labels
// were read or written.
bool writeLabels(PDFDocumentPrivate* d, MuError* e)
{
    if (!d->hasLabels || d->labelsInFileGeneration == d->pageListGeneration)
        return true;
    std::vector<LabelSpec> labels;
    labels.reserve(d->pageSlots.size());
    for (const auto& slot : d->pageSlots) {
        if (slot.page) {
            std::lock_guard lock(slot.page->privateData()->mutex);
            labels.push_back(slot.page->privateData()->label);
        } else {
            labels.push_back(slot.label);
        }
    }
    if (!writePageLabels(ctx(), d->core->doc, labels, e))
        return false;
    d->labelsInFileGeneration = d->pageListGeneration;
    return true;
}

// Model changes reach the page objects as they are made; pages whose objects could not follow
// then (a page outside the page tree) catch up here. Display-only state lives beside the objects,
// never in them, so what is serialised is the model as it stands whatever runs in between. The
// model itself is only read on the main thread (writing may run on a saving thread).
// How many annotations each page object lists once the model is in it goes to the written-file
// check made for this write: MuPDF may repair the file while the objects are written and read
// the page afresh from the file, without what was put into it.
bool writeAnnotations(PDFDocumentPrivate* d, MuError* e)
{
    bool ok = true;
    std::vector<std::pair<int, int>> listed;
    const auto syncPage = zvannot::modelHooks().syncPage;
    if (syncPage && MainQueue::isMainThread()) {
        // The pages still in the document, once each, in page order.
        std::vector<std::pair<int, std::shared_ptr<PDFPage>>> pages;
        {
            std::lock_guard lock(d->pagesWithAnnotationsReadMutex);
            for (const auto& read : d->pagesWithAnnotationsRead) {
                auto page = read.lock();
                const int index = page ? page->privateData()->indexInDocument.load(std::memory_order_relaxed) : -1;
                if (index >= 0 && size_t(index) < d->pageSlots.size() && d->pageSlots[size_t(index)].page == page)
                    pages.emplace_back(index, std::move(page));
            }
            std::sort(pages.begin(), pages.end());
            pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
            d->pagesWithAnnotationsRead.assign(pages.size(), {});
            for (size_t k = 0; k < pages.size(); ++k)
                d->pagesWithAnnotationsRead[k] = pages[k].second;
        }
        for (const auto& [index, page] : pages) {
            int count = -1;
            ok = syncPage(page.get(), e, &count) && ok;
            if (count >= 0)
                listed.emplace_back(index, count);
        }
    }
    if (d->annotCountsToWrite)
        *d->annotCountsToWrite = std::move(listed);
    return ok;
}

QByteArray serialise(DocCore* core, const EncryptionChoice* encryption, MuError* e)
{
    fz_context* c = ctx();
    fz_buffer* buf = writeDocument(c, core->doc, e, encryption);
    if (!buf)
        return {};
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(c, buf, &data);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(len));
    fz_drop_buffer(c, buf);
    return bytes;
}

// An update appended to the file is much smaller and faster to write than the whole file, but
// the file keeps every object it ever held: the whole file is written instead where a page or an
// annotation of the file is gone (it must not linger in the file), where MuPDF had to repair the
// file, and where the update has grown past a share of the file (repeated saves append every
// change made since opening again). An update of a few kilobytes is appended to a small file all
// the same: it costs less than the whole file, and the file's objects keep their numbers. The
// whole file is packed as tightly as the original was, so it is no bigger for being whole.
constexpr qint64 kLargestUpdateShare = 4; // an update may be a quarter of the original file
constexpr qint64 kSmallUpdate = 8 * 1024; // or this much, whatever the file's size

// An update of at least this much is taken into the bytes the document reads, so the objects it
// holds are let go (adoptAppendedUpdate); a smaller one holds too little to be worth a file of
// its own, and leaves later updates holding all changes made since opening, as before.
constexpr size_t kAdoptedUpdate = 64 * 1024;
// Giving memory back holds the C library's heaps for some milliseconds: only after many objects.
constexpr int kObjectsWorthGivingBack = 8192;
// Below this many objects made since opening, a save leaves the pages' references as they are:
// the few objects around them hold little memory.
constexpr int kObjectsWorthRenewingPagesFor = 1024;

// The file's own bytes, with the updates the document took after them, read without the
// document's lock: an update is only appended to them. Empty where there is no such file.
QByteArray readOriginalFile(const DocCore* core)
{
    const BackingFile* file = core->backingFile.get();
    if (!file)
        return {};
    QByteArray bytes;
    const auto size = qsizetype(file->readableSize());
    // Room for the update, so joining the two does not copy the file again. Fresh memory, faulted
    // in a 4 KiB page at a time, took a save's first read of a 10 MB file 30-40 ms under a
    // hypervisor.
    bytes.reserve(size + (1 << 16));
    zvmem::offerHugePages(bytes.data(), size_t(bytes.capacity()));
    bytes.resize(size);
    if (!file->read(reinterpret_cast<unsigned char*>(bytes.data()), size_t(bytes.size())))
        return {};
    return bytes;
}

// Under the document's lock: whether a page that the file holds is out of the document now.
bool filePageRemoved(DocCore* core)
{
    fz_context* c = ctx();
    for (int num : core->removedPages)
        if (isInReadFile(core->doc, num) && pageNumberOfObject(c, core, num) < 0)
            return true;
    return false;
}

// Under the document's lock: whether an annotation the file holds is out of the document now.
// `reached` tells which removed annotations the document still reaches.
bool fileAnnotationRemoved(DocCore* core, const std::vector<char>& reached)
{
    for (int num : core->removedAnnotations)
        if (isInReadFile(core->doc, num) && (size_t(num) >= reached.size() || !reached[size_t(num)]))
            return true;
    return false;
}

// Under the document's lock: takes `update`, made for `original` just now, as following those
// bytes (adoptAppendedUpdate); answers how many objects were let go, -1 where it was not taken.
// What the write parsed of the file's own objects is let go too: nothing holds it borrowed now;
// unless `keepFileObjects`, where the whole file is made next, which lets each go once written.
int adoptUpdate(DocCore* core, const QByteArray& original, const unsigned char* update, size_t size,
                bool keepFileObjects = false)
{
    if (!core->backingFile || size < kAdoptedUpdate)
        return -1;
    BackingFile* file = core->backingFile.get();
    const int released = adoptAppendedUpdate(
        ctx(), core->doc, reinterpret_cast<const unsigned char*>(original.constData()), size_t(original.size()), update,
        size, [&] { return file->adoptUpdate(reinterpret_cast<const char*>(update), size); });
    if (released < 0)
        return -1;
    return keepFileObjects ? released : released + releaseParsedObjects(ctx(), core->doc);
}

// Under the document's lock: takes `update`, made for `original` for the document alone (its file
// is written whole), into the bytes it reads (adoptUpdate), after which its saves write the whole
// file too. Answers how many objects were let go, -1 where it was not taken.
int adoptAsOwnUpdate(DocCore* core, const QByteArray& original, fz_buffer* update, bool keepFileObjects)
{
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx(), update, &data);
    const int released = adoptUpdate(core, original, data, len, keepFileObjects);
    if (released >= 0)
        core->readsOwnUpdate = true;
    return released;
}

// What a whole file is made from apart from the document (packApart), taken under its lock as a
// save begins: an update holding every change made since opening, for the first `baseSize` bytes
// the document reads. The file written is the document as it was then, whatever is changed
// while it is made. No update where none could be made (a repaired file, one read from memory).
struct WholeFileSource {
    fz_buffer* update = nullptr;
    size_t baseSize = 0;
    bool pagesRemoved = false;

    WholeFileSource() = default;
    WholeFileSource(const WholeFileSource&) = delete;
    WholeFileSource& operator=(const WholeFileSource&) = delete;
    ~WholeFileSource() { drop(); }
    void drop()
    {
        fz_drop_buffer(ctx(), update);
        update = nullptr;
    }
};

// Under the document's lock: `source` for the whole file of the document as it is now. `written`
// (owned) is an update made for `original` just now, or null for one to be made here. Where the
// changes take much memory (`adopt`, told before the update was made), the update is taken into
// the bytes the document reads at once, as adoptOwnUpdate would after the whole file: `released`
// receives how many objects that let go.
void takeWholeFileSource(DocCore* core, const QByteArray& original, fz_buffer* written, bool adopt, int* released,
                         WholeFileSource* source)
{
    fz_context* c = ctx();
    source->pagesRemoved = !core->removedPages.empty();
    if (!written) {
        if (original.isEmpty() || !core->backingFile || !canAppendUpdate(c, core->doc))
            return;
        const int length = pdf_xref_len(c, core->doc);
        MuError e;
        written = writeAppendedUpdate(c, core->doc, reinterpret_cast<const unsigned char*>(original.constData()),
                                      size_t(original.size()), {}, &e);
        if (!written)
            return;
        // The update is the whole file's source alone, unless it is taken into the document below.
        if (!adopt)
            forgetObjectsFrom(c, core->doc, length);
    }
    if (adopt) {
        if (const int adopted = adoptAsOwnUpdate(core, original, written, false); adopted >= 0)
            *released = adopted;
    }
    source->update = written;
    source->baseSize = size_t(original.size());
}

// Under the document's lock: why the whole file must be written (None where the update serves,
// `update` receiving it: empty when nothing changed). Objects made since opening that the
// document no longer reaches (an annotation's earlier appearances, text typed and erased) stay
// out of the update. A large update is taken into the bytes the document reads (`released`: how
// many objects that let go), where `adopt`. Where the whole file must be written, `whole` (where
// given) receives what it is made from, the update made here where one was: made again, it would
// hold the lock as long once more.
WholeFileReason serialiseUpdate(DocCore* core, const QByteArray& original, bool adopt, int* released,
                                WholeFileSource* whole, QByteArray* update)
{
    fz_context* c = ctx();
    if (original.isEmpty())
        return WholeFileReason::NoOpenedBytes;
    if (!canAppendUpdate(c, core->doc))
        return WholeFileReason::CannotAppend;
    const bool adoptWhole = newObjectsHeld(core->doc) >= kAdoptedUpdate;
    const auto writeWhole = [&](fz_buffer* written, WholeFileReason why) {
        if (whole)
            takeWholeFileSource(core, original, written, adoptWhole, released, whole);
        else
            fz_drop_buffer(c, written);
        return why;
    };
    // Before the objects are walked: a removed page is found without.
    if (core->readsOwnUpdate)
        return writeWhole(nullptr, WholeFileReason::ReadsOwnUpdate);
    if (filePageRemoved(core))
        return writeWhole(nullptr, WholeFileReason::PageRemoved);
    keepOnlyStreamsInContents(c, core->doc, false);
    std::vector<char> reached;
    if (!reachFromTrailer(c, core->doc, &reached))
        return writeWhole(nullptr, WholeFileReason::ObjectsUnreadable);
    if (fileAnnotationRemoved(core, reached))
        return writeWhole(nullptr, WholeFileReason::AnnotationRemoved);
    const std::vector<int> unreached = unreachedNewObjects(core->doc, reached);
    MuError e;
    fz_buffer* buf = writeAppendedUpdate(c, core->doc, reinterpret_cast<const unsigned char*>(original.constData()),
                                         size_t(original.size()), unreached, &e);
    if (!buf)
        return WholeFileReason::UpdateFailed;
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(c, buf, &data);
    if (qint64(len) > std::max(kSmallUpdate, qint64(original.size()) / kLargestUpdateShare))
        return writeWhole(buf, WholeFileReason::UpdateTooLarge);
    *update = QByteArray(reinterpret_cast<const char*>(data), qsizetype(len));
    if (adopt)
        *released = std::max(adoptUpdate(core, original, data, len), 0);
    fz_drop_buffer(c, buf);
    return WholeFileReason::None;
}

// Under the document's lock, before the whole file is made: where the objects made since
// opening take much memory, an update holding them is written for the document alone and taken
// into the bytes it reads, so they are let go (the file itself is whole, and stays so: later
// saves write it whole too). The bytes the update follows are read for it alone. Answers how
// many objects were let go.
int adoptOwnUpdate(DocCore* core)
{
    fz_context* c = ctx();
    if (!core->backingFile || newObjectsHeld(core->doc) < kAdoptedUpdate || !canAppendUpdate(c, core->doc))
        return 0;
    const QByteArray original = readOriginalFile(core);
    if (original.isEmpty())
        return 0;
    MuError e;
    fz_buffer* buf = writeAppendedUpdate(c, core->doc, reinterpret_cast<const unsigned char*>(original.constData()),
                                         size_t(original.size()), {}, &e);
    if (!buf)
        return 0;
    const int released = adoptAsOwnUpdate(core, original, buf, true);
    fz_drop_buffer(c, buf);
    return std::max(released, 0);
}

// Where the open document cannot be packed straight into its file (packOpenDocument): MuPDF's
// whole file, packed; MuPDF's own where packing fails (it is a sound file, only bigger).
// `numbers` receives the packed file's object numbers in MuPDF's (none: MuPDF's own numbers).
// The file of a sound unencrypted document is packed here (`packHere`); qpdf packs an encrypted
// one, one MuPDF had to repair (qpdf reads what the repair left as every other reader does), and
// one the packing here cannot read.
QByteArray compacted(QByteArray bytes, const QByteArray& password, bool packHere, bool pagesRemoved,
                     std::vector<int>* numbers)
{
    if (packHere) {
        QByteArray packed = packWrittenFile(bytes, pagesRemoved, numbers);
        if (!packed.isEmpty())
            return packed;
    }
    QByteArray packed = compactFile(bytes, {}, password, pagesRemoved, numbers);
    if (packed.isEmpty())
        numbers->clear();
    return packed.isEmpty() ? bytes : packed;
}

// A page of the page tree whose /Type is damaged, typed a page (see markShownPagesAsPages). Throws
// as MuPDF does: only inside a try.
void typeAsPage(fz_context* c, pdf_obj* page)
{
    if (isMistypedPage(c, page))
        pdf_dict_put(c, page, PDF_NAME(Type), PDF_NAME(Page));
}

// Without the document's lock: every page the page tree holds typed a page, as
// markShownPagesAsPages does for the open document.
void typePagesAsPages(fz_context* c, pdf_document* doc)
{
    tryMu(c, [&] {
        for (int i = 0, n = pdf_count_pages(c, doc); i < n; ++i)
            typeAsPage(c, pdf_lookup_page_obj(c, doc, i));
    });
}

// Without the document's lock: the whole file of the document that the first `baseSize` bytes it
// reads and `update` (takeWholeFileSource) make, opened apart from it: packed straight from its
// objects, or MuPDF's whole file of it, packed. Empty where it cannot be opened so; `numbers` as
// for packOpenDocument (object numbers are the open document's: an update keeps them).
QByteArray packApart(DocCore* core, size_t baseSize, fz_buffer* update, bool pagesRemoved, std::vector<int>* numbers,
                     MuError* e)
{
    // A context of its own: the process's takes its lock around every allocation and every
    // object kept or dropped, a tenth of a whole file's packing, and the window's threads wait on
    // it meanwhile. Nothing made here outlives it; `update` is this save's alone.
    fz_context* c = newLonelyContext();
    if (!c) {
        e->set("no memory to pack the file");
        return {};
    }
    pdf_document* doc = openWithUpdate(c, core->backingFile, baseSize, update, e);
    if (!doc) {
        fz_drop_context(c);
        return {};
    }
    QByteArray bytes = packOpenDocument(c, doc, pagesRemoved, numbers);
    if (bytes.isEmpty()) {
        const bool repaired = pdf_was_repaired(c, doc);
        keepOnlyStreamsInContents(c, doc, true);
        typePagesAsPages(c, doc);
        if (fz_buffer* buf = writeDocument(c, doc, e)) {
            unsigned char* data = nullptr;
            const size_t len = fz_buffer_storage(c, buf, &data);
            bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(len));
            fz_drop_buffer(c, buf);
        }
        if (!bytes.isEmpty())
            bytes = compacted(std::move(bytes), {}, !repaired, pagesRemoved, numbers);
    }
    pdf_drop_document(c, doc);
    fz_drop_context(c);
    return bytes;
}

// Under the document's lock: the whole document as MuPDF writes it, every page written again.
QByteArray serialiseWhole(DocCore* core, const EncryptionChoice* encryption, MuError* e)
{
    keepOnlyStreamsInContents(ctx(), core->doc, true);
    return serialise(core, encryption, e);
}

// Under the document's lock: the whole document as MuPDF writes it without encryption.
QByteArray serialiseDecrypted(DocCore* core, MuError* e)
{
    EncryptionChoice none;
    none.method = PDF_ENCRYPT_NONE;
    return serialiseWhole(core, &none, e);
}

// Whether the file written for an encrypted document is encrypted still, and its password opens it.
bool opensWith(const QByteArray& bytes, const QByteArray& password)
{
    return opensEncryptedWithPassword(ctx(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                      size_t(bytes.size()), password.constData());
}

// Under the document's lock: every page the document shows is written as a page. A damaged file
// may name a page's type wrongly (a flipped bit makes /Type /Page read /Qage); MuPDF shows the page
// all the same, with a warning, but a reader of the written file (MuPDF's own page tree among
// them) refuses it.
void markShownPagesAsPages(DocCore* core)
{
    fz_context* c = ctx();
    MuError e;
    const int pages = countPages(c, core->doc, &e);
    for (int i = 0; i < pages; ++i) {
        pdf_obj* page = pageObject(c, core, i, &e);
        tryMu(c, [&] { typeAsPage(c, page); });
        pdf_drop_obj(c, page);
    }
}

// What a save made, and what it learnt on the way.
struct SaveOutcome {
    QByteArray bytes;
    PDFError error;
    QString notice;
    // For each object number of a whole file packed anew, the document's number for it; empty
    // where the file keeps the document's numbers.
    std::vector<int> renumbered;
    // The size of the opened bytes an update was appended to; 0 for a whole file.
    qint64 appendedTo = 0;
    // How many objects an update taken into the document's bytes let go.
    int released = 0;
    SavePlan plan;

    void fail(PDFErrorKind kind, const QString& why)
    {
        bytes.clear();
        error = {kind, why};
    }
};

// What a save's route writes from, taken under the document's lock as the save begins.
struct SaveSources {
    // The update to append (AppendedUpdate).
    QByteArray update;
    // What the whole file is made from apart from the document (WholeApart).
    WholeFileSource wholeSource;
};

// What the serialiser needs, copied out of the document so it can outlive it.
struct SerialiseJob {
    DocCorePtr core;
    bool encrypted = false;
    bool userKnown = false;
    QByteArray user;
    bool ownerKnown = false;
    QByteArray owner;
    // For the written-file check; none where no check was prepared.
    std::shared_ptr<WrittenFileFacts> facts;
    // Where the caller asked for it: the file the bytes' opened part can be taken from.
    std::shared_ptr<PDFDocument::OpenedBytesPrefix> prefix;
    // Where many objects were made since opening (a paste): the pages, whose references are made
    // anew once the save has let those objects go (renewPageReferences).
    std::vector<std::weak_ptr<PDFPage>> pages;

    // Whether the last bytes answered were an update appended to the opened bytes.
    mutable std::atomic<bool> appended{false};

    QByteArray run(PDFError* error, QString* notice, bool whole) const
    {
        SaveOutcome out;
        write(&out, whole);
        if (out.plan.why != WholeFileReason::None)
            qCDebug(lcSave) << "whole file:" << wholeFileReasonName(out.plan.why);
        appended = !out.bytes.isEmpty() && out.appendedTo > 0;
        // Objects let go by an update taken into the document's bytes leave the pages' references
        // alone among them, each holding its heap page: made anew, together, before the memory
        // is given back below.
        if (out.released > 0)
            renewPageReferences(core.get(), pages);
        // MuPDF's whole write parses every object of the file and keeps them all: let go, they are
        // parsed again only where shown, as after the document's first read.
        if (out.appendedTo == 0 && !out.bytes.isEmpty())
            out.released += releaseParsedObjectsInHolds(core.get());
        // A whole write holds the file several times over while MuPDF writes it and it is packed
        // (hundreds of megabytes for a long document), all freed by now but kept by the C library
        // in this thread's heap, which it keeps whole for later use: given back here, on the
        // saving thread. So is what the objects let go held, in whichever heap made them.
        if (out.appendedTo == 0 || out.released >= kObjectsWorthGivingBack)
            returnFreedMemory();
        if (error && out.error.isError())
            *error = out.error;
        if (notice)
            *notice = out.bytes.isEmpty() ? QString() : out.notice;
        const qint64 appendedTo = out.bytes.isEmpty() ? 0 : out.appendedTo;
        if (facts)
            facts->set(std::move(out.renumbered), appendedTo);
        if (prefix) {
            // Only the document's own copy: the file itself may be rewritten by another program
            // between the read above and the moment its blocks are taken.
            const BackingFile* file = core->backingFile.get();
            const bool opened = appendedTo > 0 && file && appendedTo >= qint64(file->size());
            prefix->set(opened ? file->duplicateHeldCopy() : -1, opened ? qint64(file->size()) : 0);
        }
        return std::move(out.bytes);
    }

private:
    // The password the written file is opened with to check it.
    const QByteArray& password() const { return userKnown ? user : owner; }

    // Asked before each step that reads the file the document reads from: where another program
    // rewrote it, the save fails for that and answers true.
    bool failedAsRewritten(SaveOutcome* out) const
    {
        if (!core->backingFile || !core->backingFile->isRewritten())
            return false;
        out->fail(PDFErrorKind::FileRewritten,
                  QStringLiteral("Another program rewrote the file while it was open here, so the document "
                                 "can no longer be read from it. Open the file again to see its new content."));
        return true;
    }

    // The file as the plan's route writes it; `whole` asks for the whole file in any case. An
    // appended update keeps the document's object numbers; a whole file is packed and numbered
    // anew.
    void write(SaveOutcome* out, bool whole) const
    {
        // Only the plan needs the live document (it makes the update); reading the file before it
        // and joining the two after it are left outside the lock, so edits wait for as short a
        // time as can be. The opened bytes also serve a whole file: its source is the update made
        // for them (see takeWholeFileSource), and they are let go before the file is packed.
        QByteArray original = readOriginalFile(core.get());
        // Also outside the lock: where the file moved, its bytes are compared, which takes a
        // while at any size (once read whole just above, it costs nothing more).
        if (failedAsRewritten(out))
            return;
        SaveSources sources;
        {
            std::lock_guard lock(core->mutex);
            if (failedAsRewritten(out))
                return;
            out->plan = plan(original, whole, &sources, &out->released);
        }
        switch (out->plan.route) {
        case SaveRoute::AppendedUpdate:
            if (appendUpdate(out, &original, sources.update))
                return;
            out->plan = {SaveRoute::WholeEncrypted, WholeFileReason::UpdateUnopenable};
            writeWholeEncrypted(out, std::move(original));
            return;
        case SaveRoute::WholeEncrypted:
            writeWholeEncrypted(out, std::move(original));
            return;
        case SaveRoute::WholeApart:
            original = QByteArray();
            if (writeWholeApart(out, &sources.wholeSource))
                return;
            out->plan.route = SaveRoute::WholeFromDocument;
            writeWholeFromDocument(out);
            return;
        case SaveRoute::WholeFromDocument:
            original = QByteArray();
            writeWholeFromDocument(out);
            return;
        }
    }

    // Under the document's lock: the save's route and why, with what the route writes from. An
    // unencrypted document's whole file is made apart from it, from what it reads and an update
    // holding its changes: packing it takes a second for a long document, in which the
    // document's lock stays free for the pages shown and the edits made meanwhile.
    SavePlan plan(const QByteArray& original, bool whole, SaveSources* sources, int* released) const
    {
        WholeFileReason why = WholeFileReason::Asked;
        WholeFileSource* apart = encrypted ? nullptr : &sources->wholeSource;
        if (!whole)
            why = serialiseUpdate(core.get(), original, !encrypted, released, apart, &sources->update);
        else if (apart)
            takeWholeFileSource(core.get(), original, nullptr, newObjectsHeld(core->doc) >= kAdoptedUpdate, released,
                                apart);
        else
            markShownPagesAsPages(core.get());
        // A fresh encryption is made by a whole write alone.
        if (encrypted && freshEncryptionForTesting && why == WholeFileReason::None)
            why = WholeFileReason::Asked;
        return planSave(why, encrypted, apart && apart->update);
    }

    // The opened bytes with `update` appended; false where an encrypted document's file would not
    // open with its password so (`original` is then left as it was).
    bool appendUpdate(SaveOutcome* out, QByteArray* original, const QByteArray& update) const
    {
        const qint64 base = original->size();
        if (encrypted) {
            QByteArray bytes = *original + update;
            if (!opensWith(bytes, password()))
                return false;
            out->bytes = std::move(bytes);
        } else {
            out->bytes = std::move(*original);
            out->bytes.append(update);
        }
        out->appendedTo = base;
        return true;
    }

    // Without the document's lock: the whole file made apart from it from `source`. False where
    // it could not be made so; true once made, or failed because the file it was read from was
    // rewritten meanwhile.
    bool writeWholeApart(SaveOutcome* out, WholeFileSource* source) const
    {
        if (wholeFileMadeHookForTesting)
            wholeFileMadeHookForTesting();
        MuError e;
        out->bytes =
            packApart(core.get(), source->baseSize, source->update, source->pagesRemoved, &out->renumbered, &e);
        source->drop();
        if (out->bytes.isEmpty())
            return false;
        failedAsRewritten(out);
        return true;
    }

    // Under the lock throughout: the document as it is now, changes made since the save began
    // included, packed straight from its objects, or MuPDF's whole file of it, packed.
    void writeWholeFromDocument(SaveOutcome* out) const
    {
        MuError e;
        bool packed = false;
        bool repaired = false;
        bool pagesRemoved = false;
        {
            std::lock_guard lock(core->mutex);
            if (failedAsRewritten(out))
                return;
            markShownPagesAsPages(core.get());
            pagesRemoved = !core->removedPages.empty();
            // Before the whole file is made, not after: the opened bytes the update is made for
            // were held beside the whole file, and the objects it lets go are read from it by the
            // packing as from the rest of the file.
            out->released += adoptOwnUpdate(core.get());
            out->bytes = packOpenDocument(ctx(), core->doc, pagesRemoved, &out->renumbered);
            packed = !out->bytes.isEmpty();
            if (!packed)
                out->bytes = serialiseWhole(core.get(), nullptr, &e);
            repaired = pdf_was_repaired(ctx(), core->doc);
        }
        if (out->bytes.isEmpty())
            return out->fail(PDFErrorKind::WriteFailed, writeFailureMessage(e));
        if (!packed)
            out->bytes = compacted(std::move(out->bytes), password(), !repaired, pagesRemoved, &out->renumbered);
    }

    // The whole file of an encrypted document: under its own encryption where that can be kept,
    // else encrypted anew. Every whole write here copies the streams' stored bytes, which in a
    // damaged encrypted file may not decrypt although they decode far enough to show.
    void writeWholeEncrypted(SaveOutcome* out, QByteArray original) const
    {
        {
            std::lock_guard lock(core->mutex);
            if (failedAsRewritten(out))
                return;
            keepDecodableContent(ctx(), core->doc);
        }
        if (!freshEncryptionForTesting && keepOwnEncryption(out, original))
            return;
        original = QByteArray();
        MuError e;
        bool pagesRemoved = false;
        {
            std::lock_guard lock(core->mutex);
            if (failedAsRewritten(out))
                return;
            markShownPagesAsPages(core.get());
            pagesRemoved = !core->removedPages.empty();
            out->bytes = serialiseWhole(core.get(), nullptr, &e);
        }
        if (out->bytes.isEmpty())
            return out->fail(PDFErrorKind::WriteFailed, writeFailureMessage(e));
        out->bytes = compacted(std::move(out->bytes), password(), false, pagesRemoved, &out->renumbered);
        if (!freshEncryptionForTesting && opensWith(out->bytes, password()))
            return;
        encryptAnew(out, pagesRemoved);
    }

    // MuPDF 1.21 writes an empty stream of an encrypted file with a length its data does not
    // have: the file is written without encryption instead and packed under the original's own
    // encryption (the same key, passwords and permissions). A file too damaged for qpdf to read
    // lends it its encryption through a file holding only its encryption dictionary and /ID as
    // MuPDF read them. True where the save is done: so written, or failed for a rewritten file.
    bool keepOwnEncryption(SaveOutcome* out, const QByteArray& original) const
    {
        MuError e;
        QByteArray source;
        QByteArray bytes;
        bool pagesRemoved = false;
        {
            std::lock_guard lock(core->mutex);
            if (failedAsRewritten(out))
                return true;
            // Before MuPDF writes the document without encryption, which takes the encryption
            // dictionary out of its trailer.
            if (core->encryptionOnly.isEmpty())
                core->encryptionOnly = encryptionOnlyFile(ctx(), core->doc);
            source = core->encryptionOnly;
            bytes = serialiseDecrypted(core.get(), &e);
            pagesRemoved = !core->removedPages.empty();
        }
        for (const QByteArray* from : std::initializer_list<const QByteArray*>{&original, &source}) {
            if (bytes.isEmpty() || from->isEmpty())
                continue;
            QByteArray packed = compactFile(bytes, *from, password(), pagesRemoved, &out->renumbered);
            if (!packed.isEmpty() && opensWith(packed, password())) {
                out->bytes = std::move(packed);
                return true;
            }
        }
        return false;
    }

    // MuPDF can write a repaired encrypted file whose key no longer matches its /ID, so nobody
    // could open it again. It is encrypted anew with the same user password and permissions
    // instead; an unknown owner password becomes a random one, so the restrictions still hold.
    void encryptAnew(SaveOutcome* out, bool pagesRemoved) const
    {
        if (!userKnown)
            return out->fail(PDFErrorKind::EncryptionLost,
                             QStringLiteral("The document was opened with its owner password and cannot be "
                                            "re-encrypted without its user password."));
        const QByteArray ownerPassword = ownerKnown ? owner : QUuid::createUuid().toByteArray(QUuid::Id128);
        MuError e;
        {
            std::lock_guard lock(core->mutex);
            if (failedAsRewritten(out))
                return;
            EncryptionChoice choice;
            choice.method = PDF_ENCRYPT_AES_256;
            choice.permissions = documentPermissions(ctx(), core->doc);
            choice.userPassword = user.constData();
            choice.ownerPassword = ownerPassword.constData();
            out->bytes = serialiseWhole(core.get(), &choice, &e);
        }
        if (!out->bytes.isEmpty())
            out->bytes = compacted(std::move(out->bytes), user, false, pagesRemoved, &out->renumbered);
        if (out->bytes.isEmpty() || !opensWith(out->bytes, user))
            return out->fail(
                PDFErrorKind::EncryptionLost,
                QStringLiteral("The encrypted document cannot be written so that its password still opens it."));
        // The author's owner password no longer lifts the restrictions of this file, and nothing
        // in the file shows it: only the user can be told.
        if (!ownerKnown)
            out->notice = QStringLiteral("The document's own encryption could not be kept, so it was encrypted anew: "
                                         "its password still opens it and its permissions still hold, but its owner "
                                         "password no longer lifts them.");
    }
};

// The serialiser a document answers: the bytes it would write, or the whole file in any case.
struct SerialiseCall {
    std::shared_ptr<SerialiseJob> job;
    bool whole = false;

    QByteArray operator()(PDFError* error, QString* notice) const { return job->run(error, notice, whole); }
};

} // namespace

void PDFDocument::setFreshEncryptionForTesting(bool on)
{
    freshEncryptionForTesting = on;
}

void PDFDocument::setWholeFileMadeHookForTesting(std::function<void()> hook)
{
    wholeFileMadeHookForTesting = std::move(hook);
}

PDFDocument::OpenedBytesPrefix::~OpenedBytesPrefix()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PDFDocument::OpenedBytesPrefix::set(int fd, qint64 length)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_length = fd >= 0 ? length : 0;
}

PDFDocument::Serialiser PDFDocument::prepareDataRepresentation(std::shared_ptr<OpenedBytesPrefix> prefix)
{
    if (!d->core) {
        d->error = {PDFErrorKind::NoContent, QStringLiteral("The document has no content.")};
        return {};
    }
    if (d->locked) {
        d->error = {PDFErrorKind::Locked, QStringLiteral("The document is locked.")};
        return {};
    }
    // Read the outline before taking the lock: it may create page objects.
    if (outlineMayPointAtRemovedPages(d.get()))
        outlineRoot();
    MuError e;
    bool renewPages = false;
    {
        std::lock_guard lock(d->core->mutex);
        numberNewObjectsAboveReferences(ctx(), d->core.get());
        if (!writeLabels(d.get(), &e) || !writeOutlineModel(this, d.get(), &e) || !writeAnnotations(d.get(), &e)) {
            d->error = {PDFErrorKind::WriteFailed,
                        QStringLiteral("The document cannot be prepared for writing (%1).").arg(e.text())};
            return {};
        }
        d->annotCountsToWrite.reset();
        renewPages = newObjectNumbers(d->core->doc) >= kObjectsWorthRenewingPagesFor;
    }
    auto job = std::make_shared<SerialiseJob>();
    job->core = d->core;
    job->encrypted = d->encrypted;
    job->userKnown = d->userPasswordKnown;
    job->user = d->userPassword;
    job->ownerKnown = d->ownerPasswordKnown;
    job->owner = d->ownerPassword;
    job->facts = std::move(d->writtenFactsToWrite);
    job->prefix = std::move(prefix);
    if (renewPages) {
        job->pages.reserve(d->pageSlots.size());
        for (const auto& slot : d->pageSlots)
            if (slot.page)
                job->pages.push_back(slot.page);
    }
    return SerialiseCall{job, false};
}

PDFSaveSerialisers PDFPrepareSaveSerialisers(PDFDocument& document,
                                             std::shared_ptr<PDFDocument::OpenedBytesPrefix> prefix)
{
    PDFSaveSerialisers serialisers;
    serialisers.bytes = document.prepareDataRepresentation(std::move(prefix));
    const auto* call = serialisers.bytes.target<SerialiseCall>();
    if (!call)
        return serialisers;
    serialisers.wholeFile = SerialiseCall{call->job, true};
    serialisers.appendedUpdate = [job = call->job] { return job->appended.load(); };
    return serialisers;
}

QByteArray PDFDocument::dataRepresentation()
{
    const Serialiser serialiser = prepareDataRepresentation();
    if (!serialiser)
        return {};
    PDFError error;
    QByteArray bytes = serialiser(&error, nullptr);
    if (bytes.isEmpty())
        d->error = error;
    return bytes;
}

bool PDFDocument::writeToURL(const QUrl& url)
{
    if (!url.isLocalFile()) {
        d->error = {PDFErrorKind::NotLocalFile,
                    QStringLiteral("Only local files can be written: %1").arg(url.toString())};
        return false;
    }
    return writeToFile(FileNames::pathFromFileURL(url));
}

bool PDFDocument::writeToFile(const QString& path)
{
    NotificationCenter::defaultCenter().post(PDFDocumentDidBeginWriteNotification, this);
    bool ok = false;
    const QByteArray bytes = dataRepresentation();
    if (!bytes.isEmpty()) {
        // The target is untouched until the new file beside it is renamed over it.
        QString failure;
        ok = replaceFileWith(path, bytes, &failure);
        if (!ok)
            d->error = {PDFErrorKind::FileSystem, failure};
    }
    NotificationCenter::defaultCenter().post(PDFDocumentDidEndWriteNotification, this);
    return ok;
}
