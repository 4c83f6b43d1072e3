#pragma once

#include "pdfkit/core/PDFError.h"
#include "pdfkit/core/PDFKitTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class PDFAnnotation;
class PDFOutline;
class PDFPage;
class PDFSelection;
struct PDFDocumentPrivate;

// Chooses the classes of the objects a document makes for its pages and annotations.
class PDFDocumentDelegate {
public:
    virtual ~PDFDocumentDelegate() = default;
    // A new, empty page object of the application's class; null for the plain PDFPage.
    virtual std::shared_ptr<PDFPage> makePage() { return nullptr; }
    // A new annotation object for a PDF annotation of `subtype`; null for the default.
    virtual std::shared_ptr<PDFAnnotation> makeAnnotation(const QString& subtype) { return nullptr; }
};

// A PDF document: the page list, the outline and the file's bytes. Held by std::shared_ptr;
// made with std::make_shared and then one of the init functions. Lives on the main thread.
class PDFDocument : public QObject, public std::enable_shared_from_this<PDFDocument> {
    Q_OBJECT
public:
    // An empty document with no pages (never written to a file until asked to).
    PDFDocument();
    ~PDFDocument() override;

    // Opens a PDF. False on failure, with the reason in error(); the document is then
    // empty. A password-protected file opens locked (isLocked) and shows no pages until
    // unlockWithPassword succeeds.
    bool initWithURL(const QUrl& url);
    bool initWithFile(const QString& path);
    // The same for a file read on a worker thread: once another thread sets `*stop`, reading
    // gives up within a buffer (a huge or damaged file can take minutes to scan) and the answer
    // is false with PDFErrorKind::ReadStopped. The flag stays tied to the document: set it only
    // when the document is then let go. The document belongs to the calling thread until moved
    // (QObject::moveToThread) to the one that shows it.
    bool initWithFile(const QString& path, std::shared_ptr<const std::atomic<bool>> stop);
    bool initWithData(const QByteArray& data);

    // Convenience: make_shared + init; null on failure (error in *error when given).
    static std::shared_ptr<PDFDocument> documentWithFile(const QString& path, PDFError* error = nullptr);
    static std::shared_ptr<PDFDocument> documentWithData(const QByteArray& data, PDFError* error = nullptr);

    // The last failure.
    PDFError error() const;

    // The file the document was read from; empty for data or new documents.
    QUrl documentURL() const;

    // ---- Security --------------------------------------------------------------------------
    bool isEncrypted() const;
    bool isLocked() const;
    // True when the password opens the document (user or owner password). The owner
    // password lifts every restriction. Posts PDFDocumentDidUnlockNotification.
    bool unlockWithPassword(const QString& password);
    bool allowsPrinting() const;
    bool allowsCopying() const;

    // ---- Pages -----------------------------------------------------------------------------
    int pageCount() const;
    // Null when out of range. Page objects are made on first request (by the delegate).
    std::shared_ptr<PDFPage> pageAtIndex(int index);
    // -1 when the page is not in this document.
    int indexForPage(const PDFPage* page) const;
    int indexForPage(const std::shared_ptr<PDFPage>& page) const { return indexForPage(page.get()); }

    // Reads where every page is in the file on a worker thread, so that making page objects
    // afterwards reads nothing more; then runs `done` on the main thread unless `receiver` is
    // gone by then. Pages asked for meanwhile are made as usual.
    void readPagesInBackground(QObject* receiver, std::function<void()> done);

    // Inserts `page` before the page now at `index` (0...pageCount; pageCount appends). A page
    // that is in another document (or in this one) is taken out of it first, through that
    // document's removePageAtIndex. False, with nothing changed, when the index is out of
    // range or the page cannot be brought in.
    virtual bool insertPage(const std::shared_ptr<PDFPage>& page, int index);
    virtual bool removePageAtIndex(int index);
    virtual bool exchangePageAtIndex(int indexA, int indexB);
    // While held (holds nest; main thread), changes of the page list are told once, when the
    // last hold is released, from the first page changed: a step that inserts or removes many
    // pages has its watchers (a view laying the pages out again) answer once, not once a page.
    void holdPageChanges();
    void releasePageChanges();
    bool arePageChangesHeld() const;
    // While held (holds nest; main thread, as are holds of page changes, which hold this too),
    // pages inserted from another document one at a time share one copy of what they share
    // there (fonts, images): a paste of many pages, made in steps, adds each of them once.
    void holdPageCopies();
    void releasePageCopies();
    // Parses every object of the file now, on the calling thread: for a document read on a
    // worker only to give its pages to another, so that taking each page out and copying it
    // on the main thread parses nothing (and the parsed objects live in the worker's heap).
    void parseEveryObject();
    // Has MuPDF set up, now and on the calling thread, the table the document's changes go into:
    // at a document's first change it copies the whole table of objects there (some 50 MB at a
    // million objects), which is better done ahead of a batch of changes made in steps (a paste)
    // than in one of them.
    void prepareForChanges();
    // Its first half alone: the table set up, with nothing in it yet, so that a batch of changes
    // made in steps can have the table made in one step and the rest in the next (at a million
    // objects each half is some 5-7 ms). Main thread.
    void prepareChangeTable();
    // Sets that table up on a worker, once, with nothing in it: for a document's first change,
    // so that the save after it does not set it up in its main-thread step (about 4 ms at 60,000
    // objects). What a save writes is the same either way. Main thread.
    void prepareForChangesInBackground();
    // Makes room in the page list for `count` pages more, so that many pages put in a few at a
    // time never make it move on the way (at 48,000 pages, a move into fresh memory took some
    // 10 ms of one step). Main thread.
    void reservePages(int count);
    // What readies, on a worker, the memory the page list moves to when reservePages(count)
    // comes next, so that the move only copies the pages over: the kernel's clearing of fresh
    // memory held a 48,300-page paste's step 12-18 ms. Harmless when never run or when the page
    // list changed meanwhile. Main thread; what it returns may run on any thread.
    std::function<void(int count)> pageRoomPreparation() const;
    // Parses the first `count` pages and the page tree above them now, on the calling thread: a
    // document read on a worker has what its first layout reads ready for the main thread.
    void parseFirstPages(int count);

    PDFDocumentDelegate* delegate() const;
    // Not owned; clear it before the delegate goes away.
    void setDelegate(PDFDocumentDelegate* delegate);

    // ---- Outline -----------------------------------------------------------------------
    // The root of the outline (read from the file on first request); null when there is none.
    std::shared_ptr<PDFOutline> outlineRoot();
    void setOutlineRoot(const std::shared_ptr<PDFOutline>& root);
    // Whether there is an outline (as outlineRoot would answer one), and the title of its first item (null
    // when there is none), read without reading the outline into items: reading resolves every
    // item's destination, which costs as much as laying out every page of a large file.
    bool hasOutline();
    QString firstOutlineTitle();
    // Whether outlineRoot has read the file's outline into items (or one was set).
    bool isOutlineRead() const;

    // ---- Text and search ---------------------------------------------------------------
    PDFSelection selectionForEntireDocument();
    PDFSelection selectionFromPage(const std::shared_ptr<PDFPage>& startPage, QPointF startPoint,
                                   const std::shared_ptr<PDFPage>& endPage, QPointF endPoint);
    PDFSelection selectionFromPage(const std::shared_ptr<PDFPage>& startPage, int startCharacter,
                                   const std::shared_ptr<PDFPage>& endPage, int endCharacter);

    // All matches, in page order (case-insensitive). Blocks; for tests and small documents.
    std::vector<PDFSelection> findString(const QString& string, int options = NSCaseInsensitiveSearch);

    // Starts a search on a worker thread. Posts PDFDocumentDidBeginFindNotification, then per
    // match PDFDocumentDidFindMatchNotification (userInfo PDFDocumentFoundSelection) in page
    // order, per page PDFDocumentDidBeginPageFind/DidEndPageFind (PDFDocumentPageIndex), and
    // PDFDocumentDidEndFindNotification at the end. Everything is posted on the main thread,
    // in batches, so the event loop keeps turning. A running search is cancelled first.
    void beginFindString(const QString& string, int options = NSCaseInsensitiveSearch);
    // Stops a running search; its remaining results are never delivered and nothing more is
    // posted for it (no end notification either). Waits for the worker to stop.
    void cancelFindString();
    bool isFinding() const;

    // ---- Writing -----------------------------------------------------------------------
    // The whole file as bytes, including every unsaved change. Empty on failure (see
    // error()).
    QByteArray dataRepresentation();

    // dataRepresentation in two steps, so the slow part can run off the main thread. This
    // call (main thread) brings the model (labels, outline, annotations) into the PDF objects
    // and answers a function that serialises them; it may be called once, on any thread, also
    // after the document is gone, and takes the document's lock only while it makes what needs the
    // live objects (for an appended update, the update alone). Later model
    // edits do not reach it. An empty function on failure (see error()). The function
    // answers empty bytes on failure, with the reason in *error when given; on success, *notice
    // (when given) receives what the user should know of how the file was written (empty when
    // nothing), such as an owner password that could not be kept.
    using Serialiser = std::function<QByteArray(PDFError* error, QString* notice)>;
    // Where the bytes a serialiser answered begin with the bytes the document was opened from, a
    // file that holds those bytes as the document keeps them (a copy no other program changes) and
    // how many they are: a file system that shares blocks between files can take them from there
    // rather than have them written and flushed again. The serialiser fills it in.
    class OpenedBytesPrefix {
    public:
        OpenedBytesPrefix() = default;
        ~OpenedBytesPrefix();
        OpenedBytesPrefix(const OpenedBytesPrefix&) = delete;
        OpenedBytesPrefix& operator=(const OpenedBytesPrefix&) = delete;
        // -1 where the bytes do not begin with a file's (or none could be had).
        int fd() const { return m_fd; }
        qint64 length() const { return m_length; }
        // Takes `fd` (closing the one held before).
        void set(int fd, qint64 length);

    private:
        int m_fd = -1;
        qint64 m_length = 0;
    };
    Serialiser prepareDataRepresentation(std::shared_ptr<OpenedBytesPrefix> prefix = nullptr);
    // For tests: a whole write of an encrypted document goes straight to its last resort, new
    // encryption under the user password, as when the file's own encryption cannot be kept.
    static void setFreshEncryptionForTesting(bool on);
    // For tests: called on the writing thread once the document a whole file is made from is
    // taken, before the file is made (none: nothing is called).
    static void setWholeFileMadeHookForTesting(std::function<void()> hook);
    // Writes the file beside the target, flushes it, keeps the target's permissions and
    // renames it over the target. On failure the target is untouched, false is answered and
    // error() tells why.
    bool writeToURL(const QUrl& url);
    bool writeToFile(const QString& path);

    // Whether another program rewrote the file the document was opened from in place since
    // then, so that what the document would read now is not its content: the serialiser
    // refuses to write from it, and the file should be opened anew. The document reads that
    // file lazily at the offsets it found when opening it; once it holds a copy of the bytes it
    // was opened from (PDFFileDigest::keepOpenedFileBytes) it reads those instead and a rewrite
    // no longer counts. Neither does a file replaced by renaming another over it: the document
    // goes on reading the one it opened. False for documents from data.
    bool isFileRewrittenSinceOpening() const;

    // For a writer, to run before it replaces a file: whether the file at `path` reads back as
    // what this document writes: MuPDF opens it without repairing it, every object written parses
    // (after an appended update: the update's objects; the bytes before it are the opened file's)
    // and it has as many pages as the document's PDF objects hold when it runs; where MuPDF
    // repaired the file after pages' text was read, those pages read back the same text. Runs on any
    // thread, also after the document is gone; false with the reason in *error when given.
    using WrittenFileCheck = std::function<bool(const QString& path, PDFError* error)>;
    WrittenFileCheck writtenFileCheck() const;

    // Internal: the layer's private state.
    PDFDocumentPrivate* privateData() const { return d.get(); }

protected:
    // Once the last hold of page changes is released, after the change of the page list was
    // told: a subclass tells what it held back meanwhile.
    virtual void pageChangesReleased() {}

private:
    bool insertDetachedPage(const std::shared_ptr<PDFPage>& page, int index);
    bool movePageWithinDocument(int from, int to);
    friend class PDFPage;
    friend class PDFSelection;
    std::unique_ptr<PDFDocumentPrivate> d;
};
