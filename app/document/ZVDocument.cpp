#include "document/ZVDocument.h"

#include "document/ZVAtomicFileWrite.h"
#include "document/ZVDocumentNotifications.h"

#include "VQNotificationCenter.h"
#include "foundation/FileNames.h"
#include "foundation/UndoManager.h"
#include "foundation/WorkerPool.h"
#include "pdfkit/view/PDFView.h"
#include "pdfkit/core/PDFFileDigest.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace {

// What saves into the file left behind when the program ended in the middle of one. Off the main
// thread: the folder may be large.
void removeAbandonedTemporaryFiles(const QString& path)
{
    WorkerPool::named(QString::fromLatin1(ZVDocument::kTemporaryFileSweeper), 1)->start([path] {
        ZVRemoveAbandonedTemporaryFiles(path);
    });
}

} // namespace

ZVDocument::ZVDocument() = default;

ZVDocument::~ZVDocument() = default;

bool ZVDocument::initWithURL(const QUrl& url, PDFDocumentDelegate* delegate)
{
    if (!readFile(url))
        return false;
    finishOpening(delegate);
    return true;
}

bool ZVDocument::readFile(const QUrl& url, std::shared_ptr<const std::atomic<bool>> stop)
{
    // Taken before reading, so that a change made while the file is read counts as a change.
    const auto identity = url.isLocalFile() ? ZVFileIdentity::ofPath(FileNames::pathFromFileURL(url)) : std::nullopt;
    if (!url.isEmpty()) {
        const bool read = url.isLocalFile()
                              ? PDFDocument::initWithFile(FileNames::pathFromFileURL(url), std::move(stop))
                              : PDFDocument::initWithURL(url);
        if (!read)
            return false;
    }
    m_fileURL = url;
    m_knownFileIdentity = identity;
    m_knownFileIsOpenedFile = identity.has_value();
    return true;
}

void ZVDocument::finishOpening(PDFDocumentDelegate* delegate)
{
    if (m_knownFileIdentity) {
        PDFFileDigest::startOpenedFileDigest(*this);
        removeAbandonedTemporaryFiles(FileNames::pathFromFileURL(m_fileURL));
    }
    // Pages are made by the delegate, and the bookmarks reach pages: the delegate comes first.
    adoptDelegate(delegate);
    if (auto* view = dynamic_cast<ZVDocumentViewDelegate*>(delegate))
        setPdfView(view->documentView());
    if (!isLocked()) {
        loadBookmarks();
        return;
    }
    // Neither pages nor outline can be read before a password opens the document. Read now,
    // the bookmarks folder would stay in the outline and a legacy attribute would be used up
    // on no pages.
    m_bookmarks.emplace();
    m_unlockObservation = NotificationCenter::defaultCenter().addObserver(
        PDFDocumentDidUnlockNotification, this, [this](const Notification&) { loadBookmarks(); });
}

std::shared_ptr<ZVDocument> ZVDocument::documentWithURL(const QUrl& url, PDFDocumentDelegate* delegate, PDFError* error)
{
    auto document = std::make_shared<ZVDocument>();
    if (document->initWithURL(url, delegate))
        return document;
    if (error)
        *error = document->error();
    return nullptr;
}

void ZVDocument::resetWith(PDFDocumentDelegate* delegate)
{
    adoptDelegate(delegate);
    if (auto* view = dynamic_cast<ZVDocumentViewDelegate*>(delegate))
        setPdfView(view->documentView());
}

// ---- views ------------------------------------------------------------------------------------

QObject* ZVDocument::pdfView() const
{
    for (const auto& view : m_pdfViews)
        if (view)
            return view.data();
    return nullptr;
}

void ZVDocument::setPdfView(QObject* view)
{
    // A view that goes takes the steps of its changes with it.
    if (numberOfChanges() > 0
        && std::any_of(m_pdfViews.begin(), m_pdfViews.end(),
                       [view](const QPointer<QObject>& kept) { return kept && kept != view; }))
        noteChangeOutsideUndo();
    m_pdfViews.clear();
    if (view)
        m_pdfViews.emplace_back(view);
}

QList<QObject*> ZVDocument::pdfViews() const
{
    QList<QObject*> views;
    for (const auto& view : m_pdfViews)
        if (view)
            views.append(view.data());
    return views;
}

void ZVDocument::addPdfView(QObject* view)
{
    if (!view || pdfViews().contains(view))
        return;
    std::erase_if(m_pdfViews, [](const QPointer<QObject>& kept) { return kept.isNull(); });
    m_pdfViews.emplace_back(view);
}

void ZVDocument::removePdfView(QObject* view)
{
    if (numberOfChanges() > 0 && view && pdfViews().contains(view))
        noteChangeOutsideUndo();
    std::erase_if(m_pdfViews, [view](const QPointer<QObject>& kept) { return kept.isNull() || kept.data() == view; });
}

void ZVDocument::postToViews(const QString& name, const QVariantMap& userInfo) const
{
    // Taken first: an observer may let the document go from one of the views meanwhile.
    const QList<QObject*> views = pdfViews();
    if (views.isEmpty()) {
        VQNotificationCenter::post(name, nullptr, userInfo);
        return;
    }
    for (const QPointer<QObject> view : views)
        if (view)
            VQNotificationCenter::post(name, view.data(), userInfo);
}

void ZVDocument::adoptDelegate(PDFDocumentDelegate* delegate)
{
    // The core keeps a plain pointer to its delegate, but a document can outlive the view that
    // was its delegate (the saving service holds it after the tab has closed). Forget a
    // delegate that is a QObject when it goes away, so that nothing calls into a dead view.
    disconnect(m_delegateWatch);
    m_delegateWatch = {};
    setDelegate(delegate);
    if (auto* object = dynamic_cast<QObject*>(delegate)) {
        m_delegateWatch = connect(object, &QObject::destroyed, this, [this, delegate] {
            if (this->delegate() == delegate)
                setDelegate(nullptr);
        });
    }
}

// ---- change counters --------------------------------------------------------------------------

namespace {

// A document with changes must outlive another program rewriting its file in place: the user
// then chooses where the changes go, and every answer needs the objects not read yet. And a save
// follows: what it needs first is set up on a worker now.
void getReadyToSaveOnceChanged(ZVDocument& document)
{
    if (document.numberOfChanges() == 0)
        return;
    document.prepareForChangesInBackground();
    if (document.fileURL().isLocalFile())
        PDFFileDigest::keepOpenedFileBytes(document);
}

} // namespace

qint64 ZVDocument::numberOfChanges() const
{
    return m_numberOfAnnotationChanges + m_numberOfPageChanges + m_numberOfOtherChanges;
}

void ZVDocument::setNumberOfChanges(qint64 n)
{
    if (n == 0) {
        setNumberOfAnnotationChanges(0);
        setNumberOfPageChanges(0);
        setNumberOfOtherChanges(0);
        markSavedStateIfUnchanged();
        return;
    }
    // Changes given back (a save that failed) are no step of any view.
    if (n > numberOfChanges())
        noteChangeOutsideUndo();
    m_numberOfOtherChanges = n - m_numberOfAnnotationChanges - m_numberOfPageChanges;
    getReadyToSaveOnceChanged(*this);
}

void ZVDocument::setNumberOfAnnotationChanges(qint64 n)
{
    m_numberOfAnnotationChanges = n;
    checkWritePermission();
    getReadyToSaveOnceChanged(*this);
    markSavedStateIfUnchanged();
    postToViews(PDFView_DocumentAnnDidChange);
}

void ZVDocument::setNumberOfPageChanges(qint64 n)
{
    m_numberOfPageChanges = n;
    checkWritePermission();
    getReadyToSaveOnceChanged(*this);
    markSavedStateIfUnchanged();
    // A step of a paste puts in many pages under one hold: its watchers (the outline's page
    // labels, read again) hear of them once, as the views do.
    if (arePageChangesHeld()) {
        m_pageCountChangeHeld = true;
        return;
    }
    postToViews(PDFView_DocumentPageDidChange);
}

void ZVDocument::pageChangesReleased()
{
    if (std::exchange(m_pageCountChangeHeld, false))
        postToViews(PDFView_DocumentPageDidChange);
}

void ZVDocument::noteOutlineEdit(int delta)
{
    m_numberOfOtherChanges += delta;
    checkWritePermission();
    getReadyToSaveOnceChanged(*this);
    markSavedStateIfUnchanged();
    postToViews(PDFView_DocumentOutlineDidChange);
}

void ZVDocument::countEdit(ZVEditKind kind, bool undoing)
{
    switch (kind) {
    case ZVEditKind::pages:
        setNumberOfPageChanges(m_numberOfPageChanges + 1);
        break;
    case ZVEditKind::outline:
        noteOutlineEdit(undoing ? -1 : 1);
        break;
    }
}

// ---- back where it was saved ------------------------------------------------------------------

namespace {

UndoManager* undoManagerOfView(QObject* view)
{
    auto* pdfView = qobject_cast<PDFView*>(view);
    return pdfView ? pdfView->undoManager() : nullptr;
}

} // namespace

void ZVDocument::markSavedStateIfUnchanged()
{
    if (numberOfChanges() != 0)
        return;
    m_changedOutsideUndo = false;
    for (QObject* view : pdfViews())
        if (UndoManager* undo = undoManagerOfView(view))
            undo->markClean();
}

void ZVDocument::noteUndoOrRedo()
{
    if (numberOfChanges() == 0 || m_changedOutsideUndo)
        return;
    const QList<QObject*> views = pdfViews();
    const bool allBack = std::all_of(views.begin(), views.end(), [](QObject* view) {
        const UndoManager* undo = undoManagerOfView(view);
        return !undo || undo->isClean();
    });
    if (!allBack)
        return;
    // As a save takes the changes over: the news of a page change (which makes the sidebars read
    // every page again) only where pages changed, the annotation count's last.
    if (m_numberOfPageChanges != 0)
        setNumberOfPageChanges(0);
    m_numberOfOtherChanges = 0;
    setNumberOfAnnotationChanges(0);
}

// ---- title ------------------------------------------------------------------------------------

namespace {

QString fileNameWithoutExtension(const QUrl& url)
{
    const QString path = QDir::cleanPath(url.isLocalFile() ? FileNames::pathFromFileURL(url) : url.path());
    // A title is only shown, never used as a name: a byte that is not UTF-8 shows as U+FFFD.
    QString name = FileNames::displayedFileName(QFileInfo(path).fileName());
    if (name.isEmpty())
        return FileNames::displayedFileName(path);
    // A leading dot starts a hidden file's name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

} // namespace

QString ZVDocument::title() const
{
    return m_fileURL.isEmpty() ? QStringLiteral("Untitled") : fileNameWithoutExtension(m_fileURL);
}

QString ZVDocument::digestTitleFrom(const QUrl& url)
{
    return url.isEmpty() ? QStringLiteral("(empty)") : fileNameWithoutExtension(url);
}

// ---- pages ------------------------------------------------------------------------------------

bool ZVDocument::insertPage(const std::shared_ptr<PDFPage>& page, int index)
{
    // The core takes a page out of its old document before it looks at the index; a bad index
    // must not cost that document its page.
    if (!page || index < 0 || index > pageCount())
        return false;
    // A page moved within this document is taken out and put back: one change, not two.
    const bool movesWithin = indexForPage(page) >= 0;
    bool inserted = false;
    {
        const QScopedValueRollback suspend(m_pageCountingSuspended, m_pageCountingSuspended || movesWithin);
        inserted = PDFDocument::insertPage(page, index);
    }
    if (inserted || (movesWithin && indexForPage(page) < 0))
        setNumberOfPageChanges(m_numberOfPageChanges + 1);
    return inserted;
}

bool ZVDocument::removePageAtIndex(int index)
{
    if (!PDFDocument::removePageAtIndex(index))
        return false;
    if (!m_pageCountingSuspended)
        setNumberOfPageChanges(m_numberOfPageChanges + 1);
    return true;
}

bool ZVDocument::exchangePageAtIndex(int indexA, int indexB)
{
    if (!PDFDocument::exchangePageAtIndex(indexA, indexB))
        return false;
    setNumberOfPageChanges(m_numberOfPageChanges + 1);
    return true;
}

// ---- any document -----------------------------------------------------------------------------

namespace PDFDocumentZelvado {

QUrl fileURL(const PDFDocument* document)
{
    auto* ours = qobject_cast<const ZVDocument*>(document);
    return ours ? ours->fileURL() : QUrl();
}

void setFileURL(PDFDocument* document, const QUrl& url)
{
    if (auto* ours = qobject_cast<ZVDocument*>(document))
        ours->setFileURL(url);
}

qint64 numberOfChanges(const PDFDocument* document)
{
    auto* ours = qobject_cast<const ZVDocument*>(document);
    return ours ? ours->numberOfChanges() : 0;
}

void setNumberOfChanges(PDFDocument* document, qint64 n)
{
    if (auto* ours = qobject_cast<ZVDocument*>(document))
        ours->setNumberOfChanges(n);
}

} // namespace PDFDocumentZelvado
