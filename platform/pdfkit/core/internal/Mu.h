#pragma once

// The one place that brings MuPDF into the layer. Only implementation files include this.
// The rules for code that calls MuPDF (fz_try, locks, who owns what) are in
// platform/pdfkit/README.md.

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "pdfkit/core/internal/BackingFile.h"
#include "pdfkit/core/internal/PackedSearchTexts.h"
#include "pdfkit/core/internal/PageTextCache.h"
#include "pdfkit/core/internal/TextDigest.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zvmu {

struct SearchText;
class KnownGeometries;
struct ReferenceScan;

// A MuPDF error message, kept in a fixed buffer so it can be filled inside fz_catch.
struct MuError {
    char message[256] = {0};
    int code = 0; // MuPDF's kind of error (FZ_ERROR_*), where MuPDF set it
    void set(fz_context* ctx)
    {
        fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
        code = fz_caught(ctx);
    }
    // Qt's copy, not MuPDF's: the annotation model above the layer sets these too, and MuPDF's
    // symbols are kept inside the layer.
    void set(const char* text) { qstrncpy(message, text, sizeof message); }
    QString text() const { return QString::fromUtf8(message); }
};

// The calling thread's context: a clone of the process's base context, made on first use and
// dropped when the thread ends. The base context carries the locks, the shared store and the
// rate-limited message callbacks.
fz_context* ctx();

// The lock that serialises every use of one document: recursive, and one the main thread gets
// ahead of a worker recording a page's contents. Interpreting a dense page holds the lock for
// tens of milliseconds, and an edit, a selection or a save waiting that long on the main thread
// is a visible stall: the recording stops at the next operator, lets go, and starts again once
// the main thread is done.
class DocMutex {
public:
    void lock();
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

    // Under the lock, around work that may be called off for the main thread: the cookie to
    // pass MuPDF, and afterwards whether the work was called off (and so is incomplete).
    fz_cookie* beginYieldingWork();
    bool endYieldingWork();
    // Whether the main thread (or a worker for it) is waiting for the lock: work called off waits for it to be
    // through before taking the lock again.
    bool mainThreadWaiting() const { return m_mainThreadWaiting.load() > 0; }
    // Calls off the work that may be called off, if any runs (its worker is being stopped).
    void callOffYieldingWork()
    {
        if (m_yielding.load())
            m_cookie.abort = 1;
    }

    // While one lives, the calling worker takes document locks as the main thread does, ahead of
    // the other workers: it does work the main thread is waiting for (the text of a page the user
    // asked to be shown), which a search reading page after page would otherwise keep waiting.
    class ForMainThread {
    public:
        ForMainThread();
        ~ForMainThread();
        ForMainThread(const ForMainThread&) = delete;
        ForMainThread& operator=(const ForMainThread&) = delete;
    };

private:
    std::recursive_mutex m_mutex;
    // Written by the lock's holder, and its abort flag by the main thread: MuPDF polls it while
    // interpreting, which is what it is for. It lives as long as the lock, so the main thread
    // never writes into a cookie that is gone.
    fz_cookie m_cookie{};
    std::atomic<bool> m_yielding{false};
    std::atomic<int> m_mainThreadWaiting{0};
};

// One open pdf_document and the lock that serialises every use of it.
struct DocCore {
    pdf_document* doc = nullptr;
    DocMutex mutex;
    // MuPDF's page maps make page lookups O(1) instead of a tree walk each; edits keep them up
    // to date where the maps tell the edit's place, and drop them otherwise, for a later lookup
    // to build again. A tree MuPDF cannot map is walked instead.
    bool pageMapsFailed = false;
    // Building the maps resolves every page object (~0.4 s for 2,400 pages), too slow for
    // showing the first page, and in a balanced tree a walk costs microseconds: they are built
    // once the walks made without them have cost about as much as building them would.
    std::chrono::nanoseconds unmappedWalks{0};
    // Search text of pages by object number, packed and within a budget (a lock of its own), so
    // a repeated search skips reading most pages, including pages that never got a page object.
    PackedSearchTexts searchTexts;
    // The text of pages as first read, lines apart, by object number (under the lock): what a
    // save must keep. A repair after it can lose what that text was drawn with, and a damaged
    // font can be written otherwise than it was read (other characters, or the same ones placed
    // elsewhere). Kept when a page's display is invalidated, unlike searchTexts.
    // (A hash of few large blocks: one of a few bytes for each page, made while a search read
    // the pages, kept the heap from giving back what the search had used.)
    QHash<int, TextDigest> textsFirstRead;
    // The text geometry of recently read pages (a lock of its own: read without this one).
    PageTextCache texts;
    // Raised (under the lock) by every edit of the page tree, so a worker walking the pages by
    // index can tell that the indexes it meant to visit moved.
    quint64 pageTreeGeneration = 0;
    // The file the document was opened from (null for data), which the document's stream reads
    // through: tells whether it was rewritten in place since, and keeps the opened bytes for a
    // document with changes.
    std::shared_ptr<BackingFile> backingFile;
    // Set once the document reads objects from an update it wrote for itself alone (under the
    // lock): the bytes it reads are then not the file's, and every later save writes the whole
    // file rather than append to bytes the file does not hold.
    bool readsOwnUpdate = false;
    // The pages and annotations that left the document (under the lock). One of the file's own
    // that is still out when saving would leave its bytes in an update appended to the file, so
    // that save rewrites it whole; one that came back (a page moved, an undone removal) does not.
    std::vector<int> removedPages;
    std::vector<int> removedAnnotations;
    // An encrypted document's encryption dictionary and /ID in a file of their own (see
    // encryptionOnlyFile), taken before the first write (under the lock).
    QByteArray encryptionOnly;
    // Set once the main thread reads or sets the outline itself: a worker reading it ahead of
    // time stops wanting to.
    std::atomic<bool> outlineTaken{false};

    // The form fields copied into this document from each other one, as pairs of object
    // numbers (the source's field, its copy here): a later page of the same source joins the
    // copies instead of making new ones, so a radio group with a button on each of two pages
    // stays one group when the pages come one at a time.
    struct CopiedFields {
        std::weak_ptr<DocCore> source;
        std::vector<std::pair<int, int>> fields;
    };
    std::vector<CopiedFields> copiedFields;
    // The geometry of the pages as read ahead by a worker (under the lock); null until then.
    std::unique_ptr<KnownGeometries> knownGeometries;
    // How far the file's references were read, and whether new objects are numbered above them
    // (ReferenceCeiling.h; under the lock); null until the reading starts.
    std::unique_ptr<ReferenceScan> referenceScan;

    explicit DocCore(pdf_document* document);
    ~DocCore();
    DocCore(const DocCore&) = delete;
    DocCore& operator=(const DocCore&) = delete;
};
using DocCorePtr = std::shared_ptr<DocCore>;

// A pdf_obj kept alive together with the document it belongs to.
struct ObjHandle {
    DocCorePtr core;
    pdf_obj* obj = nullptr;
    ObjHandle(DocCorePtr c, pdf_obj* o);
    ~ObjHandle();
};

// A new empty document, or null (with the reason) when MuPDF fails.
DocCorePtr createEmptyDocument(MuError* error);

} // namespace zvmu
