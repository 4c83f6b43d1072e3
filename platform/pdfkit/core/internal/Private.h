#pragma once

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/HugePageAllocator.h"
#include "pdfkit/core/internal/Mu.h"
#include "pdfkit/core/internal/PageCopy.h"
#include "pdfkit/core/internal/PageGeometry.h"
#include "pdfkit/core/internal/TextPage.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <mutex>

class PDFDisplayList;

// A page label range entry as it applies to one page: style ('D', 'R', 'r', 'A', 'a' or 0 for
// none), prefix and the number this page shows. A page with `present` false has no label of
// its own and shows its index + 1.
struct LabelSpec {
    // In this order, as every page of a document has one: it packs into 32 bytes.
    QString prefix;
    int number = 1;
    bool present = false;
    char style = 0;

    QString format() const;
    // Whether `next` continues this range on the following page.
    bool continuedBy(const LabelSpec& next) const;
    bool operator==(const LabelSpec& o) const = default;
};

struct PDFDisplayListData {
    // What this list draws itself: the page's contents, or, over `contents`, its annotations
    // (null when the page has none to draw).
    fz_display_list* list = nullptr;
    // The page's contents, drawn first: a list of annotations shares them with the page's
    // contents-only list, so an edit of an annotation records the annotations alone again, not
    // the whole page.
    std::shared_ptr<const PDFDisplayList> contents;
    zvmu::PageGeometry geometry;
    bool annotations = true;
    // Whether drawing over opaque paper needs its alpha made whole again: -1 until first asked.
    mutable std::atomic<int> needsOpaqueAlphaFix{-1};
    bool mayLeaveAlphaBelowOpaque() const;
    ~PDFDisplayListData();
};

// What a page keeps once it has been drawn, read or asked for its links: most pages of a long
// document never are, so it is made on first use and dropped with the page's caches.
struct PageCaches {
    // Without annotations, with all of them, and without those hidden from display. Only the
    // most recently recorded lists of the process are kept alive (zvpage::record).
    std::weak_ptr<const PDFDisplayList> lists[3];
    // The page's text geometry lives in a small process-wide cache (it is large); its search
    // text is kept by its document core (DocCore::searchTexts).
    std::weak_ptr<const zvmu::TextPage> text;
    std::shared_ptr<const std::vector<PDFLink>> links;
};

// What the generations of a page since `wholeChange` (the last that changed all of the page)
// changed, each only a part of it (page space): views redraw only that part of their images. An
// entry per generation, the oldest merged past a few.
struct PagePartChanges {
    struct PartChange {
        quint64 generation;
        QRectF area;
    };
    quint64 wholeChange = 1;
    std::vector<PartChange> parts;
};

// One of these lives beside every page of every open document, so it is kept small: what only
// pages in use need is in `caches`, and pages of the same geometry share one copy of it.
struct PDFPagePrivate {
    // The page's place in its document's page list, so finding it costs the same at any length
    // of document. The document sets it on every change of the list (main thread, as the list
    // itself) and believes it only where the list holds the page there; -1 outside a list.
    std::atomic<int> indexInDocument{-1};
    // Guards everything below; never held while taking a DocCore lock.
    mutable QMutex mutex;
    zvmu::DocCorePtr core;  // where the page object lives
    pdf_obj* obj = nullptr; // indirect reference, kept
    // The document a page out of it was read from, while the page waits in a one-page document
    // of its own (zvpage::relocate): its links by name keep that document's names.
    std::weak_ptr<zvmu::DocCore> waitingToGoBackTo;
    std::weak_ptr<PDFDocument> document;
    LabelSpec label;
    bool blank = true;              // made by the default constructor and not yet given content
    bool annotationsLoaded = false; // read from the page object on first use
    // Its size, box or turn was changed since the page was made: what was read of its document's
    // pages ahead (KnownGeometries) no longer tells its geometry.
    bool geometryEdited = false;

    // Null until read (zvpage::geometry); shared with the other pages of the same geometry.
    std::shared_ptr<const zvmu::PageGeometry> geometry;
    std::unique_ptr<PageCaches> caches;
    std::atomic<quint64> generation{1};
    // Null while every generation so far changed the whole page (as most pages only ever do):
    // made by the first change of a part.
    std::unique_ptr<PagePartChanges> partChanges;

    std::vector<std::shared_ptr<PDFAnnotation>> annotations;

    ~PDFPagePrivate();

    // Points the page at an object (kept) in a core; drops caches.
    void setBacking(zvmu::DocCorePtr newCore, pdf_obj* newObj);
    // The same, taking over a reference the caller kept.
    void adoptBacking(zvmu::DocCorePtr newCore, pdf_obj* keptObj);
    void dropCaches();
    // The caches, made now if the page has none yet. Caller holds `mutex`.
    PageCaches& cachesMade();
    // The same, for a change of `area` alone (page space).
    void dropCachesFor(const QRectF& area);
};

// A consistent view of a page's backing taken under the page's lock.
struct PageSnapshot {
    zvmu::DocCorePtr core;
    pdf_obj* obj = nullptr; // kept; released by the destructor
    PageSnapshot() = default;
    PageSnapshot(const PageSnapshot&) = delete;
    PageSnapshot& operator=(const PageSnapshot&) = delete;
    ~PageSnapshot();
};

namespace zvpage {
// Posts PDFDocumentPagesDidChangeNotification / PDFDocumentPageContentDidChangeNotification
// on the main thread.
void postPagesChanged(PDFDocument* document, int firstIndex);
void postContentChanged(const PDFPage* page);
// Gives a page without content (default-constructed) a blank US Letter page to live on.
bool ensureBacking(const PDFPage* page);
// Fills `out` with the page's current backing; false when it has none.
bool snapshot(const PDFPage* page, PageSnapshot* out);
zvmu::PageGeometry geometry(const PDFPage* page);
std::shared_ptr<const zvmu::TextPage> text(const PDFPage* page);
std::shared_ptr<const zvmu::SearchText> searchText(const PDFPage* page);
// How a worker reads a page's text for searching, and what it read besides.
struct PageTextRead {
    // In: the reading gives way to the main thread when it waits for the document's lock.
    bool yielding = false;
    // Out: it did, and nothing was read: ask again once the main thread is through.
    bool calledOff = false;
    // Out: the page's text as MuPDF read it now (not found among the pages searched before), to
    // be turned into search text by completeSearchText without the document's lock, which the
    // main thread may be waiting for.
    bool readNow = false;
    fz_stext_page* stext = nullptr; // null where MuPDF could not read it
    zvmu::Affine muToPage;
    // Out, from completeSearchText: the page's text geometry.
    std::shared_ptr<const zvmu::TextPage> geometry;
};
// Search text of the page at `index` of a core's page tree, from the cache or extracted now;
// *objectNumber receives the page's object number and, when asked for, *pageObj a kept
// reference to the page object. Null when the page cannot be read (or the reading was called
// off). With `read`, a page read now gives null and its text in `read`: completeSearchText.
std::shared_ptr<const zvmu::SearchText> searchTextAt(zvmu::DocCore* core, int index, int* objectNumber,
                                                     pdf_obj** pageObj = nullptr, PageTextRead* read = nullptr);
// Turns the text a worker read into the page's search text and keeps it (takes the core's lock
// briefly, only for that). Null when there is none in `read`.
std::shared_ptr<const zvmu::SearchText> completeSearchText(zvmu::DocCore* core, int objectNumber, PageTextRead* read);
enum class RecordedAnnotations { None = 0, All = 1, Displayed = 2 };
std::shared_ptr<const PDFDisplayList> record(const PDFPage* page, RecordedAnnotations annotations);
// What the view's list draws within `pageArea` (page space), recorded now and not kept.
std::shared_ptr<const PDFDisplayList> recordPart(const PDFPage* page, const QRectF& pageArea);
// The page at `index`, made on *obj (a kept reference to the page object at that index, found
// earlier) when it has no page object yet, so no lookup under the document's lock is needed.
// A page made here takes the reference over and *obj becomes null. Main thread.
// `geometry`, where known, is the page's (read ahead by a worker), so making it reads none.
std::shared_ptr<PDFPage> pageAtIndexWithObject(PDFDocument* document, int index, pdf_obj** obj,
                                               std::shared_ptr<const zvmu::PageGeometry> geometry = nullptr);
} // namespace zvpage

struct FindState;

// Set by a serialiser, read by the written-file check prepared with it: how the file was written.
struct WrittenFileFacts {
    std::mutex mutex;
    // For each object number of the file written, the object's number in the document. Empty
    // where the file keeps the document's numbers (an appended update, MuPDF's own whole file); a
    // whole file packed anew numbers its objects from one.
    std::vector<int> documentNumber;
    // The size of the opened file's bytes an update was appended to; 0 where the file was
    // written whole.
    qint64 appendedTo = 0;

    void set(std::vector<int> numbers, qint64 appendedToBytes)
    {
        std::lock_guard lock(mutex);
        documentNumber = std::move(numbers);
        appendedTo = appendedToBytes;
    }
    // 0 where the written object has no number in the document.
    int inDocument(int written)
    {
        std::lock_guard lock(mutex);
        if (documentNumber.empty())
            return written;
        return written > 0 && size_t(written) < documentNumber.size() ? documentNumber[size_t(written)] : 0;
    }
    qint64 updateBase()
    {
        std::lock_guard lock(mutex);
        return appendedTo;
    }
};

struct PDFDocumentPrivate {
    zvmu::DocCorePtr core;
    PDFError error;
    QUrl url;
    bool encrypted = false;
    bool locked = false;
    bool ownerUnlocked = false;
    // The core whose table of changes was asked for on a worker (prepareForChangesInBackground).
    const void* changeTableAskedFor = nullptr;
    // Passwords that are known to open the document (the user's is "" when none was needed);
    // writing needs them when the file must be encrypted anew.
    QByteArray userPassword;
    bool userPasswordKnown = false;
    QByteArray ownerPassword;
    bool ownerPasswordKnown = false;

    struct Slot {
        std::shared_ptr<PDFPage> page;
        LabelSpec label;
    };
    // Memory a worker made ready for the page list's next growth (see pageRoomPreparation()).
    std::shared_ptr<zvmem::ReadyMapping> readySlots = std::make_shared<zvmem::ReadyMapping>();
    std::vector<Slot, zvmem::HugePageAllocator<Slot>> pageSlots{zvmem::HugePageAllocator<Slot>(readySlots.get())};
    // The pages whose annotations were read, the only ones a save brings annotations of into the
    // PDF objects: a save looks at these, not at every page of a long document. Pages that left
    // the document are dropped at the next save. A page's annotations may be read on any thread.
    std::mutex pagesWithAnnotationsReadMutex;
    std::vector<std::weak_ptr<PDFPage>> pagesWithAnnotationsRead;
    void noteAnnotationsRead(const std::shared_ptr<PDFPage>& page)
    {
        std::lock_guard lock(pagesWithAnnotationsReadMutex);
        pagesWithAnnotationsRead.push_back(page);
    }
    // Raised by every change to the page list (insert, remove, exchange, reload), so work
    // that noted page positions earlier can tell whether they still hold.
    quint64 pageListGeneration = 0;
    // While page changes are held: how many holds, and the first page changed under them (-1:
    // none yet), told once the last hold is released.
    int pageChangeHolds = 0;
    int heldFirstChangedPage = -1;
    // Held with page changes and page copies: pages copied in from another document meanwhile
    // share one copy of what they share there.
    zvmu::PageGrafts grafts;
    // Filled by the next preparation for writing, for the written-file check made just before
    // it: how many annotations the page objects whose annotations were read list once the model
    // is in them (page index, count).
    std::shared_ptr<std::vector<std::pair<int, int>>> annotCountsToWrite;
    // The same for how the next serialiser writes the file.
    std::shared_ptr<WrittenFileFacts> writtenFactsToWrite;
    bool hasLabels = false; // the file had /PageLabels, or a page with a label came in
    // The page list whose labels the file's /PageLabels hold (read or last written): labels
    // change only with the page list, so a save after other edits leaves them alone.
    quint64 labelsInFileGeneration = 0;

    bool outlineLoaded = false;
    std::shared_ptr<PDFOutline> outline;
    // Items to show until the outline is read (PDFDocument::outlinePreview); none once it is.
    std::shared_ptr<PDFOutline> outlinePreview;
    // Where reading the outline stopped early (too many items, too deep): per item of the model,
    // the first of the file's items below it that were never read. The writer hangs that rest
    // of the file's chain after the item's written children, so a save loses none of it.
    std::vector<std::pair<std::weak_ptr<PDFOutline>, std::shared_ptr<zvmu::ObjHandle>>> outlineUnread;
    // Raised by every removal of a page, and what it was when the outline last went into the
    // PDF objects: the file's outline items may point at pages removed since, and a save must
    // not keep them (through them the pages would stay in the file). Moving pages changes
    // nothing there: the items point at page objects, which stay the same wherever they are.
    quint64 pageRemovals = 0;
    quint64 pageRemovalsInOutline = 0;
    // Digest of the outline model as the PDF objects hold it (read or last written); empty when
    // unknown.
    QByteArray outlineDigestInFile;
    // The same for the file's outline without its first item (empty when unknown or there are no
    // items): a model that differs from the file only there has that one item written.
    QByteArray outlineRestDigestInFile;

    PDFDocumentDelegate* delegate = nullptr;

    std::shared_ptr<FindState> find;
};

// The file's outline read into plain data (internal/OutlineRead.h). Reading takes the core's
// lock item by item and may run on a worker; adopting it makes it the document's outline (main
// thread) unless the outline was read or set since, or the pages moved.
struct OutlineRead;
std::shared_ptr<OutlineRead> readOutline(const zvmu::DocCorePtr& core);
// The same with the targets of the top-level items only: without the page maps, quick where
// resolving every item's page parses most of the file.
std::shared_ptr<OutlineRead> readOutlinePreview(const zvmu::DocCorePtr& core);
// Adopts it in steps, one per call, each a few milliseconds for an outline of thousands of items
// (the pages its items point at, the items, the digests of what the file holds): call again in
// a later turn of the event loop while it answers true. The outline becomes the document's only
// at the last step, so nothing can change it in between; a step that finds the outline read or
// set meanwhile, or the pages moved, ends it.
bool adoptOutlineStep(PDFDocument* document, PDFDocumentPrivate* d, const std::shared_ptr<OutlineRead>& read);
// Makes a preview read the document's outline preview (main thread), unless the outline was read
// or set meanwhile, the pages moved or it has a preview already; false then, or when it has no
// items.
bool adoptOutlinePreview(PDFDocument* document, PDFDocumentPrivate* d, OutlineRead& read);

// Page labels of the file, one entry per page (pages outside any range have present = false).
std::vector<LabelSpec> readPageLabels(fz_context* ctx, pdf_document* doc, int pageCount, bool* hadLabels);
// Replaces /Root/PageLabels with ranges built from the per-page entries.
bool writePageLabels(fz_context* ctx, pdf_document* doc, const std::vector<LabelSpec>& labels, zvmu::MuError* e);
