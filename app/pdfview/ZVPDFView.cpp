#include "pdfview/ZVPDFView.h"

#include "document/PDFSavingService.h"
#include "document/ZVAlertPresenter.h"
#include "document/ZVDefaults.h"
#include "document/ZVDocumentNotifications.h"
#include "document/ZVDocumentReadAhead.h"
#include "document/ZVDocumentReader.h"
#include "document/ZVPage.h"
#include "document/ZVUnreadableFileAlert.h"
#include "pdfview/VQOverlayView.h"
#include "pdfview/ZVPDFViewAccessible.h"
#include "pdfview/ZVScaleModeController.h"
#include "theme/ZVThemeProvider.h"

#include "desktop/RecentDocuments.h"
#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFPage.h"

#include "VQNotificationCenter.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

ZVPDFView::HeldDocumentFinder& heldDocumentFinder()
{
    static ZVPDFView::HeldDocumentFinder finder = [](const QUrl& url) {
        return PDFSavingService::shared().getDocumentByURL(url);
    };
    return finder;
}

} // namespace

ZVPDFView::ZVPDFView(QWidget* parent)
    : YPDFView(parent)
    , m_scaling(new ZVScaleModeController(this))
{
    // Screen readers and the end-to-end journeys find the pages by this name.
    ZVInstallPDFViewAccessible();
    setAccessibleName(tr("Document view"));
    registerLiveView(this);
    // An outline edit, or its undo, made through any view of the document is posted to each of
    // them: the map from pages to items is built again when next asked. Watched from a child, as
    // leaving a window drops the view's own observations.
    auto* outlineWatch = new QObject(this);
    VQNotificationCenter::addObserver(
        outlineWatch, [this](const Notification&) { noteOutlineChanged(); }, PDFView_DocumentOutlineDidChange, this);
    // An undo or redo may bring the document back to what its file holds.
    for (const QString& name : {NSUndoManagerDidUndoChangeNotification, NSUndoManagerDidRedoChangeNotification})
        NotificationCenter::defaultCenter().addObserver(
            outlineWatch,
            [this](const Notification&) {
                if (const auto document = zvDocument())
                    document->noteUndoOrRedo();
            },
            name, undoManager());
    // A view made inside a window gets no parent-change event for it.
    viewDidMoveToWindow();
}

ZVPDFView::~ZVPDFView()
{
    // No other view takes this one's document from here on.
    unregisterLiveView(this);
    // What an open editor holds reaches the document before the document is handed on.
    commitEditing();
    // A print's progress window is this view's child and goes with it; the print goes too.
    cancelPrinting();
    // The scale controller and the page overlays watch this view's events. Once this destructor
    // is done the object is no ZVPDFView any more, but its base classes still send events while
    // they tear down (hiding, leaving); a filter looking at the view then would reach into half
    // of an object.
    removeEventFilter(m_scaling);
    for (VQOverlayView* overlay : findChildren<VQOverlayView*>())
        viewport()->removeEventFilter(overlay);
    if (const auto document = zvDocument()) {
        // A view can go without its document having been taken from it first; its changes
        // still reach the file, once the last view showing it has gone.
        if (document->pdfViews().contains(this) && !leaveSharedDocument(*document)) {
            if (document->numberOfChanges() > 0)
                saveStatus();
            document->setPdfView(nullptr);
            if (document->numberOfChanges() > 0)
                document->save();
        }
        if (document->delegate() == this)
            document->setDelegate(nullptr);
    }
}

ZVPDFView* ZVPDFView::createStandalone(const QUrl& url, QWidget* parent)
{
    auto* view = new ZVPDFView(parent);
    view->loadDocument(url);
    return view;
}

ZVPDFView::HeldDocumentFinder ZVPDFView::setHeldDocumentFinder(HeldDocumentFinder finder)
{
    return std::exchange(heldDocumentFinder(), std::move(finder));
}

std::shared_ptr<ZVDocument> ZVPDFView::zvDocument() const
{
    return std::dynamic_pointer_cast<ZVDocument>(document());
}

// ---- Loading ----------------------------------------------------------------------------------

void ZVPDFView::loadDocument(const QUrl& url)
{
    if (url.isEmpty())
        m_pendingNewDocument = true;
    else
        m_pendingURL = url;
    loadPendingDocument();
    VQNotificationCenter::post(PDFView_URLDidChange, this);
}

std::optional<qint64> ZVPDFView::pageIndexFromFragment(const QUrl& url)
{
    if (!url.hasFragment())
        return std::nullopt;
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString fragment = url.fragment(QUrl::FullyDecoded);
    if (!wholeNumber.match(fragment).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = fragment.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

namespace {

// The program is starting: none of its windows is shown yet.
bool noWindowShownYet()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [](const QWidget* window) { return window->isVisible(); });
}

} // namespace

bool& ZVPDFView::readsFilesInBackgroundFlag()
{
    static bool inBackground = false;
    return inBackground;
}

void ZVPDFView::setReadsFilesInBackground(bool inBackground)
{
    readsFilesInBackgroundFlag() = inBackground;
}

bool ZVPDFView::readsFilesInBackground()
{
    return readsFilesInBackgroundFlag();
}

std::shared_ptr<ZVDocument> ZVPDFView::takeOpenDocument(const QUrl& file)
{
    // A file shown by a view already (this one, the other pane, a tab of any window) is that
    // view's document; else one the saving service still holds.
    if (auto shown = shownDocumentForURL(file)) {
        shown->addPdfView(this);
        if (!shown->delegate())
            shown->adoptDelegate(this);
        return shown;
    }
    if (const auto& finder = heldDocumentFinder()) {
        if (auto held = finder(file)) {
            held->resetWith(this);
            return held;
        }
    }
    return nullptr;
}

void ZVPDFView::loadPendingDocument()
{
    if (!isInWindow())
        return;

    std::shared_ptr<ZVDocument> loaded;
    if (m_pendingNewDocument) {
        m_reader.reset();
        m_isLoading = true;
        loaded = ZVDocument::documentWithURL(QUrl(), this);
    } else {
        if (m_pendingURL.isEmpty())
            return;
        m_isLoading = true;
        // The fragment names a page, not a file.
        const QUrl file = m_pendingURL.adjusted(QUrl::RemoveFragment);
        if (m_reader && m_reader->url() == file)
            return;
        m_reader.reset();
        loaded = takeOpenDocument(file);
        if (!loaded && readsFilesInBackground()) {
            std::unique_ptr<ZVDocumentReader> reader = ZVDocumentReadAhead::take(file);
            // Read ahead and in already: shown in this step, as a document read here would be.
            if (const std::shared_ptr<ZVDocument> read = reader ? reader->takeDocument() : nullptr) {
                documentWasRead(read, {});
                return;
            }
            if (!reader)
                reader = std::make_unique<ZVDocumentReader>(file);
            m_reader = std::move(reader);
            m_readBeganBeforeAnyWindowShowed = noWindowShownYet();
            m_reader->whenRead([this](std::shared_ptr<ZVDocument> read, const PDFError& error) {
                documentWasRead(std::move(read), error);
            });
            return;
        }
        if (!loaded) {
            PDFError error;
            loaded = ZVDocument::documentWithURL(file, this, &error);
            if (!loaded) {
                failLoading(error);
                return;
            }
        }
        if (!ZVDefaults::disableHistory())
            RecentDocuments::shared().noteNewRecentDocumentURLInBackground(file);
    }
    showLoadedDocument(loaded);
}

void ZVPDFView::stopReadingFile()
{
    if (!m_reader)
        return;
    m_reader.reset();
    m_pendingURL = QUrl();
    m_isLoading = false;
}

void ZVPDFView::documentWasRead(std::shared_ptr<ZVDocument> read, const PDFError& error)
{
    m_reader.reset();
    if (!read) {
        failLoading(error);
        return;
    }
    const QUrl file = m_pendingURL.adjusted(QUrl::RemoveFragment);
    // Another view may have opened the file while it was read here: a file is one document.
    std::shared_ptr<ZVDocument> loaded = takeOpenDocument(file);
    if (!loaded) {
        read->finishOpening(this);
        loaded = std::move(read);
    }
    if (!ZVDefaults::disableHistory())
        RecentDocuments::shared().noteNewRecentDocumentURLInBackground(file);
    showLoadedDocument(loaded);
    VQNotificationCenter::post(PDFView_URLDidChange, this);
}

void ZVPDFView::showDocumentReadMeanwhile()
{
    if (!m_reader)
        return;
    if (!m_readBeganBeforeAnyWindowShowed)
        return;
    if (const std::shared_ptr<ZVDocument> read = m_reader->takeDocument(kLaunchReadWait))
        documentWasRead(read, {});
}

void ZVPDFView::failLoading(const PDFError& error)
{
    // The request is answered by the alert. Kept, it would be tried (and reported) again each
    // time the view moves into a window, and the view would stay loading.
    presentUnreadableFileAlert(m_pendingURL, error);
    m_unreadableURL = std::exchange(m_pendingURL, QUrl());
    m_isLoading = false;
}

void ZVPDFView::showLoadedDocument(const std::shared_ptr<ZVDocument>& loaded)
{
    bool pageRequested = false;
    if (loaded && !m_pendingURL.isEmpty()) {
        const auto index = pageIndexFromFragment(m_pendingURL);
        if (index && *index >= 0 && *index < loaded->pageCount()) {
            const std::weak_ptr<PDFPage> page = loaded->pageAtIndex(int(*index));
            MainQueue::async(
                [this, page] {
                    if (const auto target = page.lock(); target && document() && target->document() == this->document())
                        goToPage(target);
                },
                this);
            pageRequested = true;
        }
    }

    m_pendingNewDocument = false;
    m_pendingURL = QUrl();
    m_unreadableURL = QUrl();
    if (!loaded)
        return;

    setAutoScales(false);
    setDocument(loaded);

    if (!(ZVDefaults::rememberLastPosition() && hasSavedStatus())) {
        m_scaling->setScaleMode(ZVDefaults::defaultScaleMode());
        m_scaling->refit();
    }

    if (pageRequested) {
        m_isLoading = false;
    } else if (ZVDefaults::rememberLastPosition()) {
        MainQueue::async(
            [this] {
                restoreStatus();
                m_isLoading = false;
            },
            this);
    } else {
        m_isLoading = false;
    }
}

QString ZVPDFView::title() const
{
    if (const auto shown = document()) {
        const QUrl file = PDFDocumentZelvado::fileURL(shown.get());
        return file.isEmpty() ? QStringLiteral("Untitled") : ZVDocument::digestTitleFrom(file);
    }
    if (!m_pendingURL.isEmpty())
        return ZVDocument::digestTitleFrom(m_pendingURL.adjusted(QUrl::RemoveFragment));
    if (!m_unreadableURL.isEmpty() && !m_pendingNewDocument)
        return ZVDocument::digestTitleFrom(m_unreadableURL.adjusted(QUrl::RemoveFragment));
    return m_pendingNewDocument ? QStringLiteral("Untitled") : QStringLiteral("(empty)");
}

QUrl ZVPDFView::fileURL() const
{
    if (const auto shown = document())
        return PDFDocumentZelvado::fileURL(shown.get());
    return m_pendingURL;
}

void ZVPDFView::documentDidUnlock()
{
    YPDFView::documentDidUnlock();
    // The outline can be read now.
    noteOutlineChanged();
    // As the load step would have done with the pages there.
    if (ZVDefaults::rememberLastPosition() && hasSavedStatus())
        restoreStatus();
    else
        m_scaling->refit();
}

// ---- Handing documents over -------------------------------------------------------------------

void ZVPDFView::setDocument(const std::shared_ptr<PDFDocument>& document)
{
    const auto outgoing = this->document();
    // Setting the shown document again is no letting go: it must not be queued for saving.
    if (outgoing != document)
        handOverDocument(outgoing);
    // The map answers items of the document it was built from.
    noteOutlineChanged();
    YPDFView::setDocument(document);
}

void ZVPDFView::handOverDocument(const std::shared_ptr<PDFDocument>& outgoing)
{
    commitEditing();
    const auto document = std::dynamic_pointer_cast<ZVDocument>(outgoing);
    if (!document)
        return;
    // Another view still shows it: that one saves it when it lets it go.
    if (leaveSharedDocument(*document))
        return;
    saveStatus();
    document->setPdfView(nullptr);
    if (document->numberOfChanges() > 0)
        document->save();
}

// ---- Window -----------------------------------------------------------------------------------

bool ZVPDFView::isInWindow() const
{
    return parentWidget() != nullptr || isVisible();
}

bool ZVPDFView::event(QEvent* event)
{
    // The view's own edit keys win over the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && performEditKey(static_cast<QKeyEvent*>(event), false)) {
        event->accept();
        return true;
    }
    const bool handled = YPDFView::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        viewDidMoveToWindow();
    if (event->type() == QEvent::Show)
        showDocumentReadMeanwhile();
    return handled;
}

void ZVPDFView::viewDidMoveToWindow()
{
    QWidget* window = isInWindow() ? this->window() : nullptr;
    if (window == m_window)
        return;
    m_window = window;
    if (!window) {
        VQNotificationCenter::removeObserver(this, false);
        return;
    }
    VQNotificationCenter::addObserver(this, &ZVPDFView::onThemeChanged, QString::fromLatin1(Global_ThemeDidChange),
                                      nullptr);
    observeSharedAnnotations();
    onThemeChanged();
    loadPendingDocument();
}
