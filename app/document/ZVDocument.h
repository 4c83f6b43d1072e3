#pragma once

#include "document/ZVFileIdentity.h"
#include "edits/ZVEditCounting.h"
#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFDocument.h"

#include <QByteArray>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PDFOutline;
class ZVBookmark;

// An extended attribute to set on a document's file after each save.
struct ZVXAttrItem {
    QString name;
    QByteArray data;

    bool operator==(const ZVXAttrItem&) const = default;
};

using ZVBookmarkList = std::vector<std::shared_ptr<ZVBookmark>>;

// A document delegate that is also the view showing the document. The application's PDF view is
// one; other delegates (the pages editor's) only choose the classes of pages and annotations.
class ZVDocumentViewDelegate : public PDFDocumentDelegate {
public:
    // The view as a QObject: the object of the document's notifications.
    virtual QObject* documentView() = 0;
};

// The application's open PDF document: the PDF with its file, the view that shows it, its change
// counters, its bookmarks and the extended attributes to write with it.
//
// Every change to the annotation or page counter is announced (ZVDocumentNotifications.h); the
// first one while the document has a file checks, once per document, that the file can be saved,
// and warns the user 0.6 s later when it cannot.
//
// Held by std::shared_ptr (save() hands that pointer on). Main thread only.
class ZVDocument : public PDFDocument, public ZVEditCounting {
    Q_OBJECT
public:
    // An empty document with no file, no view and no bookmark list. The program makes its
    // documents with initWithURL / documentWithURL instead.
    ZVDocument();
    ~ZVDocument() override;

    // Reads the file at `url` (none: a new, empty document), takes `delegate` as the document's
    // delegate (before anything reaches the pages), links the view when the delegate is one, and
    // loads the bookmarks. False when the file cannot be opened as a PDF (reason in error());
    // the document is then unusable. Call once, on a new document.
    // Opening a file also starts, in the background, removing the temporary files that saves
    // into it abandoned (ZVRemoveAbandonedTemporaryFiles), in the worker pool named here.
    bool initWithURL(const QUrl& url, PDFDocumentDelegate* delegate);
    // initWithURL in two halves, for a file read on a worker thread (ZVDocumentReader): the
    // first reads the file (any thread; giving up once `*stop` is set, see
    // PDFDocument::initWithFile), the second, on the main thread once the document has been
    // moved there, does the rest. False from the first: the document is unusable.
    bool readFile(const QUrl& url, std::shared_ptr<const std::atomic<bool>> stop = nullptr);
    void finishOpening(PDFDocumentDelegate* delegate);
    static constexpr const char* kTemporaryFileSweeper = "ZV.TemporaryFileSweeper";
    // make_shared + initWithURL; null on failure, with the reason in *error when given.
    static std::shared_ptr<ZVDocument> documentWithURL(const QUrl& url, PDFDocumentDelegate* delegate,
                                                       PDFError* error = nullptr);

    // A document of this class is always made with a delegate.
    bool initWithURL(const QUrl& url) = delete;
    bool initWithFile(const QString& path) = delete;
    bool initWithData(const QByteArray& data) = delete;
    static std::shared_ptr<PDFDocument> documentWithFile(const QString&, PDFError* = nullptr) = delete;
    static std::shared_ptr<PDFDocument> documentWithData(const QByteArray&, PDFError* = nullptr) = delete;

    // For a view taking over a document that is still being saved: the delegate becomes
    // `delegate` and, when that is a view, the view link too (otherwise the link is kept). The
    // bookmark list stays as it is.
    void resetWith(PDFDocumentDelegate* delegate);
    // Only the delegate changes (the views that show the document stay): for a view that
    // already shows the document taking over from the delegate that lets it go.
    void adoptDelegate(PDFDocumentDelegate* delegate);

    // ---- File and view -------------------------------------------------------------------
    // None for a new, untitled document. Setting it only stores it: nothing is posted and the
    // write permission is not checked again.
    QUrl fileURL() const { return m_fileURL; }
    // A new URL also forgets what the document knew of the old file (see fileChange).
    void setFileURL(const QUrl& url);

    // The view that shows the document (weak): the first of the views that show it, none when
    // no view shows it. A file is one document in the process, so several views (the two panes
    // of a tab, tabs of other windows) may show it at once.
    QObject* pdfView() const;
    // Makes `view` the only view that shows the document (none: no view shows it).
    void setPdfView(QObject* view);
    // Every view that shows the document, the first one first. Views that went away are left
    // out.
    QList<QObject*> pdfViews() const;
    // One more view shows the document; a view already in the list stays where it is.
    void addPdfView(QObject* view);
    // The view no longer shows the document; the next one becomes the first.
    void removePdfView(QObject* view);
    // Posts `name` through VQNotificationCenter once for each view that shows the document,
    // with the view as the object, so that every tab and sidebar showing it follows; once with
    // no object when no view shows it.
    void postToViews(const QString& name, const QVariantMap& userInfo = {}) const;

    // ---- Change counters -----------------------------------------------------------------
    // The sum of the three counters; the document counts as changed when it is above 0.
    qint64 numberOfChanges() const;
    // 0 resets all three counters (posting both notifications, also when they were 0 already);
    // any other value puts the difference into the other-changes counter so that the sum
    // becomes `n`, posting nothing.
    void setNumberOfChanges(qint64 n);

    qint64 numberOfAnnotationChanges() const { return m_numberOfAnnotationChanges; }
    // Stores, checks the write permission, posts PDFView_DocumentAnnDidChange.
    void setNumberOfAnnotationChanges(qint64 n);
    qint64 numberOfPageChanges() const { return m_numberOfPageChanges; }
    // Stores, checks the write permission, posts PDFView_DocumentPageDidChange.
    void setNumberOfPageChanges(qint64 n);
    qint64 numberOfOtherChanges() const { return m_numberOfOtherChanges; }
    void setNumberOfOtherChanges(qint64 n) { m_numberOfOtherChanges = n; }
    // An outline edit (delta 1) or its undo (delta -1): counted with the other changes, so that
    // the edited outline is saved; checks the write permission, posts
    // PDFView_DocumentOutlineDidChange.
    void noteOutlineEdit(int delta);
    // The edit commands' count: a page turn is a page change, and so are its undo and redo; an
    // outline edit is noteOutlineEdit(1), its undo noteOutlineEdit(-1).
    void countEdit(ZVEditKind kind, bool undoing) override;

    // ---- Back where it was saved ---------------------------------------------------------------
    // Every edit made through a view is a step of the view's undo manager; whenever the counters
    // come to 0 (saved, or opened) each view's manager marks where it is. A change that no undo
    // can take back (a bookmark, or changes given back by a failed save) is noted here.
    void noteChangeOutsideUndo() override { m_changedOutsideUndo = true; }
    // After an undo or redo in a view of the document: when every view's manager is back where it
    // was marked and nothing changed outside them, the document is as its file holds it, and the
    // counters go back to 0 (posting as a save does).
    void noteUndoOrRedo();

    // Whether the one-time write-permission check has run (it runs only with a file).
    bool hasCheckedWritePermission() const { return m_hasCheckedWritePermission; }

    // True the first time a save brings this notice for the document, false after: a save
    // tells the user what it tells once, not on every save after.
    bool takeFirstShowingOf(const QString& notice);

    // ---- Title ---------------------------------------------------------------------------
    // "Untitled" without a file; else the file name without its last extension.
    QString title() const;
    // The file name of `url` without its last extension; "(empty)" for none.
    static QString digestTitleFrom(const QUrl& url);

    // ---- Bookmarks -----------------------------------------------------------------------
    // Absent until loaded; a document made by initWithURL always has a list.
    const std::optional<ZVBookmarkList>& bookmarks() const { return m_bookmarks; }
    std::optional<ZVBookmarkList>& bookmarks() { return m_bookmarks; }
    void setBookmarks(std::optional<ZVBookmarkList> bookmarks) { m_bookmarks = std::move(bookmarks); }

    // Bookmark operations (ZVBookmarkOperations.cpp). Each change updates the list and the page's
    // flag, posts its PDFDocument_Bookmark notification and adds 1 to the page counter.
    //
    // The first top-level outline item labelled "My Bookmarks" carries the bookmarks in the file.
    // It is taken out of the outline when the document is read and is in it only while the
    // document is being written (attach, produce the data, detach).
    bool isBookmarksRootExisting();
    // The folder; made (with an outline root when there is none) when it does not exist.
    std::shared_ptr<PDFOutline> bookmarksRoot();
    void attachBookmarksToOutlineTree();
    void detachBookmarksFromOutlineTree();
    // The first bookmark on the page with the same index as `page`.
    std::shared_ptr<ZVBookmark> bookmarkFor(const std::shared_ptr<PDFPage>& page) const;
    // Keeps the list in page order, one bookmark per page: false when the page has one already.
    bool addBookmarkWith(const std::shared_ptr<PDFPage>& page, const QString& title);
    void removeBookmark(const std::shared_ptr<ZVBookmark>& bookmark);
    void updateBookmark(const std::shared_ptr<ZVBookmark>& bookmark, const std::optional<QString>& title);

    // ---- Extended attributes written after each save, in order ------------------------------
    // Nothing clears the list: every later save writes the same items again.
    const std::vector<ZVXAttrItem>& xattrItemsToSave() const { return m_xattrItemsToSave; }
    void setXattrItemsToSave(std::vector<ZVXAttrItem> items) { m_xattrItemsToSave = std::move(items); }

    // ---- The file on disk (ZVDocumentFileChange.cpp) ------------------------------------------
    // The file at the document's URL as the document last knew it: as it was read, or as the
    // last save left it. None for a new document and after the URL changed: then nothing is
    // compared.
    const std::optional<ZVFileIdentity>& knownFileIdentity() const { return m_knownFileIdentity; }
    // The digest of that file's bytes (PDFFileDigest.h), when the document knows them: the
    // written bytes after a save.
    void setKnownFileIdentity(const std::optional<ZVFileIdentity>& identity, const QByteArray& digest = {});
    // Where the digest of the known file's bytes comes from, to be asked on any thread: the
    // file as opened (digested in the background), or the bytes last written.
    ZVFileDigestSource knownFileDigest() const;
    // Whether another program changed the file since: the bytes the document reads from
    // rewritten in place, or other bytes at the path (a file that has gone away is no change:
    // saving writes it anew). A file only touched, or written over with the same bytes, is not
    // changed: the document then knows it as it is now.
    ZVFileChange fileChange();
    // As much of fileChange() as the file's status tells, without reading its bytes: a file of the
    // same size touched or written over shows as unchanged. For the main thread's part of a save,
    // whose worker compares the bytes just before it replaces the file.
    ZVFileChange fileChangeByStatus() const;
    // The user chose to overwrite what another program wrote: the file as it is now becomes the
    // one the document knows.
    void acceptFileOnDisk();
    // The file state the user was last asked about, so that one change is asked about once when
    // windows come forward (saving always asks).
    const std::optional<ZVFileIdentity>& fileChangeAskedAbout() const { return m_fileChangeAskedAbout; }
    void setFileChangeAskedAbout(const std::optional<ZVFileIdentity>& identity) { m_fileChangeAskedAbout = identity; }

    // ---- Saving --------------------------------------------------------------------------
    // More than 1000 pages: saved one at a time by the slow writer.
    bool isBigFile() const { return pageCount() > 1000; }

    // Hands the document to the save handler (the background saving service), which takes over
    // its change count. False when it was not queued: no handler, a document not held by a
    // std::shared_ptr, or refused by the handler (a document without a file is refused).
    bool save();
    // Queues a save into the file at `url`, which becomes the document's file (its URL set and
    // PDFView_URLDidChange posted to its views) only once it has been written there: a save that
    // writes nothing leaves the document with its file, title and changes. A URL of the
    // document's own file is an ordinary save. Answers whether the save was queued (not without
    // a saver, nor for a document no std::shared_ptr holds).
    bool saveAs(const QUrl& url);

    // Receives every document that save() hands over and answers whether it was queued. The saving service installs itself here; answers the previous handler.
    using SaveHandler = std::function<bool(const std::shared_ptr<ZVDocument>& document)>;
    static SaveHandler setSaveHandler(SaveHandler handler);
    // Receives what saveAs() hands over; without one, saveAs() queues nothing.
    using SaveIntoHandler = std::function<bool(const std::shared_ptr<ZVDocument>& document, const QUrl& url)>;
    static SaveIntoHandler setSaveIntoHandler(SaveIntoHandler handler);

    // ---- Pages: each change adds 1 to the page counter, after it has been made -------------------
    // A page from another document is taken out of it first (a change of that document).
    bool insertPage(const std::shared_ptr<PDFPage>& page, int index) override;
    bool removePageAtIndex(int index) override;
    bool exchangePageAtIndex(int indexA, int indexB) override;

protected:
    void pageChangesReleased() override;

private:
    std::shared_ptr<PDFOutline> insertBookmarksFolder();
    void loadBookmarks();
    void checkWritePermission();
    // Marks the views' undo managers clean once no counter holds a change.
    void markSavedStateIfUnchanged();

    QUrl m_fileURL;
    std::optional<ZVFileIdentity> m_knownFileIdentity;
    // The known file is the one the document was opened from: its digest is the opened one.
    bool m_knownFileIsOpenedFile = false;
    QByteArray m_knownFileDigest;
    std::optional<ZVFileIdentity> m_fileChangeAskedAbout;
    std::vector<QPointer<QObject>> m_pdfViews;
    bool m_hasCheckedWritePermission = false;
    QSet<QString> m_noticesShown;
    std::vector<ZVXAttrItem> m_xattrItemsToSave;
    qint64 m_numberOfAnnotationChanges = 0;
    qint64 m_numberOfPageChanges = 0;
    qint64 m_numberOfOtherChanges = 0;
    std::optional<ZVBookmarkList> m_bookmarks;
    // The bookmark folder put into the outline for a write; removed again right after it.
    std::weak_ptr<PDFOutline> m_attachedBookmarksFolder;
    QMetaObject::Connection m_delegateWatch;
    bool m_pageCountingSuspended = false;
    bool m_changedOutsideUndo = false;
    // A change of the page count made while page changes are held, told when they are released.
    bool m_pageCountChangeHeld = false;
    // A document opened locked reads its bookmarks when a password opens it.
    NotificationCenter::Token m_unlockObservation;
};

// What the program asks of any document, ours or not: a plain PDFDocument has no file URL and no
// changes, and ignores attempts to set them.
namespace PDFDocumentZelvado {
QUrl fileURL(const PDFDocument* document);
void setFileURL(PDFDocument* document, const QUrl& url);
qint64 numberOfChanges(const PDFDocument* document);
void setNumberOfChanges(PDFDocument* document, qint64 n);
} // namespace PDFDocumentZelvado
