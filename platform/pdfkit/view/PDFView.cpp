#include "pdfkit/view/PDFView.h"

#include "foundation/MainQueue.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFDocumentNotificationInfo.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFPageView.h"
#include "pdfkit/view/PDFTileCache.h"
#include "pdfkit/view/PDFTileRenderer.h"
#include "pdfkit/view/internal/ViewLayoutLimits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QMarginsF>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace pdfviewlayout;

namespace {
// Pages after the reader's page remembered across a page-list change, one of which takes its place
// if it goes.
constexpr int kKeptPlaceFollowers = 16;
// History entries kept in each direction.
constexpr size_t kHistoryLimit = 200;
} // namespace

PDFView::PDFView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_backgroundColor(QColor(0x80, 0x80, 0x80))
    , m_tileCache(&PDFTileCache::shared())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);

    m_tileCache->addClient(this);
    m_renderer = new PDFTileRenderer(m_tileCache, this);
    connect(m_renderer, &PDFTileRenderer::tileReady, this, [this](quint64, const PDFTileKey& key) {
        tileArrived(key);
        // The rest of the pages are read once the first ones show, on a worker; laying them
        // out then costs the main thread little.
        if (m_provisionalPages > 0 && !m_layoutCompletionQueued && isSharp()) {
            m_layoutCompletionQueued = true;
            m_document->readPagesInBackground(this, nextLayoutStep());
        }
    });
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(0);
    connect(&m_renderTimer, &QTimer::timeout, this, &PDFView::updateRenderRequests);
    m_autoscrollTimer.setInterval(50);
    connect(&m_autoscrollTimer, &QTimer::timeout, this, &PDFView::continueSelectionDrag);

    m_undoManager = new UndoManager(this);
}

PDFView::~PDFView()
{
    // Workers may still hold pages; stop them before the document goes.
    delete m_renderer;
    m_renderer = nullptr;
    m_tileCache->removeClient(this);
    qDeleteAll(m_pageViews);
}

UndoManager* PDFView::undoManager() const
{
    return m_undoManager;
}

// ---- Document -------------------------------------------------------------------------------

void PDFView::setDocument(const std::shared_ptr<PDFDocument>& document)
{
    if (document == m_document && document)
        return;
    m_renderer->cancelAll();
    const bool hadSelection = m_selection.has_value();
    m_documentObservations.clear();
    if (document) {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // A locked document shows no pages until it is unlocked; then it is laid out afresh.
        m_documentObservations.push_back(center.addObserver(PDFDocumentDidUnlockNotification, document.get(),
                                                            [this](const Notification&) { onDocumentUnlocked(); }));
        // Pages inserted, removed, exchanged, turned or given new boxes: laid out at once, so
        // a go-to right after the change finds the page; the reader keeps their place.
        m_documentObservations.push_back(
            center.addObserver(PDFDocumentPagesDidChangeNotification, document.get(), [this](const Notification& n) {
                const auto before = currentPage();
                relayoutFrom(PDFDocumentPageIndexInfo::fromUserInfo(n.userInfo).pageIndex.value_or(0));
                if (currentPage() != before)
                    NotificationCenter::defaultCenter().post(PDFViewPageChangedNotification, this);
            }));
        m_documentObservations.push_back(center.addObserver(
            PDFDocumentPageContentDidChangeNotification, document.get(), [this](const Notification& n) {
                const auto index = PDFDocumentPageIndexInfo::fromUserInfo(n.userInfo).pageIndex;
                const auto page = m_document && index ? m_document->pageAtIndex(*index) : nullptr;
                if (page)
                    redrawChangedPart(page.get());
            }));
    }
    for (auto view : std::as_const(m_pageViews))
        delete view.data();
    m_pageViews.clear();
    m_lastSharp.clear();
    m_pageSerials.clear();
    m_serialPages.clear();
    m_selection.reset();
    m_backStack.clear();
    m_forwardStack.clear();
    m_drag = Drag::None;
    // What was done to the outgoing document must not be undone on the incoming one.
    m_undoManager->removeAllActions();

    m_document = document;
    m_layoutCompletionQueued = false;
    m_currentRow = 0;
    const int oldPage = m_currentPage;
    m_currentPage = m_document && m_document->pageCount() > 0 ? 0 : -1;
    // Reading every page of a long document before its first one shows would hold the first
    // paint back; the rest follow once it shows.
    relayout(false, kProvisionalLayoutPages);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    if (m_autoScales)
        applyAutoScale();
    syncPageViews();
    scheduleRenderUpdate();
    viewport()->update();
    updatePasswordPanel();

    NotificationCenter::defaultCenter().post(PDFViewDocumentChangedNotification, this);
    if (hadSelection)
        NotificationCenter::defaultCenter().post(PDFViewSelectionChangedNotification, this);
    if (oldPage != m_currentPage || m_currentPage >= 0)
        NotificationCenter::defaultCenter().post(PDFViewPageChangedNotification, this);
}

void PDFView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    viewport()->update();
}

// ---- Scale ----------------------------------------------------------------------------------

const std::vector<double>& PDFView::zoomSteps()
{
    static const std::vector<double> steps = {0.1, 0.125, 0.25, 0.333, 0.5, 0.667, 0.75, 1.0,  1.25, 1.5,
                                              2.0, 3.0,   4.0,  6.0,   8.0, 10.0,  16.0, 24.0, 32.0};
    return steps;
}

void PDFView::setScaleFactor(double scale)
{
    m_autoScales = false;
    setScaleFactorAnchored(scale, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

void PDFView::setScaleFactorAnchored(double scale, QPointF viewAnchor)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    scale = std::clamp(scale, m_minScale, m_maxScale);
    if (scale == m_scaleFactor)
        return;

    // Keep the layout point under the anchor where it is on screen.
    const QRectF shown = m_layout.shownRect(m_currentRow);
    const QPointF origin = documentOrigin();
    const QPointF layoutPoint = (viewAnchor + scrollOffset() - origin) / m_scaleFactor + shown.topLeft();

    m_scaleFactor = scale;
    m_inJump = true; // zooming keeps the current page
    updateScrollBars();
    const QPointF newOrigin = documentOrigin();
    scrollToDocumentPoint((layoutPoint - shown.topLeft()) * m_scaleFactor + newOrigin - viewAnchor);
    m_inJump = false;
    updateGeometries();
    syncPageViews();
    scheduleRenderUpdate();
    viewport()->update();
    NotificationCenter::defaultCenter().post(PDFViewScaleChangedNotification, this);
}

void PDFView::setMaxScaleFactor(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    m_maxScale = std::max(scale, m_minScale);
    if (m_scaleFactor > m_maxScale)
        setScaleFactor(m_maxScale);
}

double PDFView::scaleFactorForSizeToFit() const
{
    const int row = m_currentPage >= 0 ? m_layout.rowForPage(m_currentPage) : -1;
    const double width = row >= 0 ? m_layout.rowRect(row).width() : 0.0;
    if (width <= 0)
        return m_scaleFactor;
    return std::clamp(viewport()->width() / width, m_minScale, m_maxScale);
}

void PDFView::setAutoScales(bool autoScales)
{
    m_autoScales = autoScales;
    if (autoScales)
        applyAutoScale();
}

void PDFView::applyAutoScale()
{
    const double fit = scaleFactorForSizeToFit();
    setScaleFactorAnchored(fit, QPointF(0, 0));
}

bool PDFView::canZoomIn() const
{
    return m_document && m_scaleFactor < m_maxScale - 1e-9;
}

bool PDFView::canZoomOut() const
{
    return m_document && m_scaleFactor > m_minScale + 1e-9;
}

void PDFView::zoomIn()
{
    for (double step : zoomSteps()) {
        if (step > m_scaleFactor * 1.001) {
            setScaleFactor(step);
            return;
        }
    }
    setScaleFactor(m_maxScale);
}

void PDFView::zoomOut()
{
    const auto& steps = zoomSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (*it < m_scaleFactor / 1.001) {
            setScaleFactor(*it);
            return;
        }
    }
    setScaleFactor(m_minScale);
}

// ---- Pages and navigation -------------------------------------------------------------------

std::shared_ptr<PDFPage> PDFView::currentPage() const
{
    if (!m_document || m_currentPage < 0)
        return nullptr;
    return m_document->pageAtIndex(m_currentPage);
}

void PDFView::setCurrentPageIndex(int index)
{
    if (index == m_currentPage)
        return;
    m_currentPage = index;
    NotificationCenter::defaultCenter().post(PDFViewPageChangedNotification, this);
}

void PDFView::setCurrentRow(int row)
{
    if (row == m_currentRow || row < 0 || row >= m_layout.rowCount())
        return;
    m_currentRow = row;
    if (!PDFDisplayModeIsContinuous(displayMode())) {
        updateScrollBars();
        updateGeometries();
        syncPageViews();
        viewport()->update();
    }
}

std::vector<std::shared_ptr<PDFPage>> PDFView::visiblePages() const
{
    std::vector<std::shared_ptr<PDFPage>> pages;
    if (!m_document)
        return pages;
    const QRectF shown = m_layout.shownRect(m_currentRow);
    const QRectF visible = documentVisibleRect().translated(-documentOrigin());
    const QRectF layoutRect(visible.topLeft() / m_scaleFactor + shown.topLeft(), visible.size() / m_scaleFactor);
    for (int index : m_layout.pagesIn(layoutRect, m_currentRow)) {
        if (auto page = m_document->pageAtIndex(index))
            pages.push_back(std::move(page));
    }
    return pages;
}

void PDFView::updateCurrentPageFromScroll()
{
    if (m_inJump || !m_document || !PDFDisplayModeIsContinuous(displayMode()))
        return;
    // The page showing the most of itself; a tie goes to the earlier page. A page sharing a
    // row with the current page keeps the current one (two-up spreads).
    const QRectF visible = documentVisibleRect();
    int best = -1;
    double bestArea = 0;
    for (const auto& page : visiblePages()) {
        const int index = pageIndex(page.get());
        const QRectF part = pageRectInDocument(index).intersected(visible);
        const double area = part.width() * part.height();
        if (area > bestArea + 0.5) {
            bestArea = area;
            best = index;
        }
    }
    if (best < 0)
        return;
    if (m_currentPage >= 0 && m_layout.rowForPage(best) == m_layout.rowForPage(m_currentPage))
        return;
    setCurrentPageIndex(best);
}

std::optional<PDFDestination> PDFView::currentDestination() const
{
    const auto page = currentPage();
    if (!page)
        return std::nullopt;
    // The view's top-left corner, moved onto the current page when it lies beside it.
    const QRectF pageRect = pageRectInView(page.get());
    QPointF corner(0, 0);
    if (!pageRect.isNull()) {
        corner.setX(std::clamp(corner.x(), pageRect.left(), pageRect.right()));
        corner.setY(std::clamp(corner.y(), pageRect.top(), pageRect.bottom()));
    }
    PDFDestination destination(page, convertPointToPage(corner, page.get()));
    destination.setZoom(m_scaleFactor);
    return destination;
}

void PDFView::jumpTo(int index, std::optional<QPointF> pagePoint)
{
    // A page not read yet is read with its neighbours; the whole layout still waits for the
    // pages on screen to show.
    if (m_provisionalPages > 0 && index >= 0 && index < int(m_layoutPages.size()) && !m_layoutPages[index])
        readIntoLayout(index - kProvisionalLayoutReach, index + kProvisionalLayoutReach + 1, false);
    if (!m_document || index < 0 || index >= m_layout.pageCount())
        return;
    const bool wasInJump = m_inJump;
    m_inJump = true;
    setCurrentRow(m_layout.rowForPage(index));

    const QRectF rect = pageRectInDocument(index);
    const QRectF visible = documentVisibleRect();
    double x = visible.left();
    double y;
    if (pagePoint) {
        const auto page = m_document->pageAtIndex(index);
        const QPointF viewPoint = convertPointFromPage(*pagePoint, page.get());
        const QPointF doc = viewToDocumentView(viewPoint);
        if (pagePoint->x() != kPDFDestinationUnspecifiedValue)
            x = doc.x();
        y = pagePoint->y() != kPDFDestinationUnspecifiedValue
                ? doc.y()
                : rect.top() - (displaysPageBreaks() ? PDFLayout::kPageBreakMargin * m_scaleFactor : 0);
    } else {
        // The top of the page with its break above it; sideways only when it is out of view.
        y = rect.top() - (displaysPageBreaks() ? PDFLayout::kPageBreakMargin * m_scaleFactor : 0);
        if (rect.right() < visible.left() || rect.left() > visible.right())
            x = rect.left();
    }
    scrollToDocumentPoint(QPointF(x, y));
    m_inJump = wasInJump;
    setCurrentPageIndex(index);
    updateGeometries();
    syncPageViews();
    scheduleRenderUpdate();
}

void PDFView::goToPage(const std::shared_ptr<PDFPage>& page)
{
    const int index = pageIndex(page.get());
    if (index < 0)
        return;
    pushHistory();
    jumpTo(index, std::nullopt);
}

void PDFView::goToDestination(const PDFDestination& destination)
{
    const int index = pageIndex(destination.page().get());
    if (index < 0)
        return;
    pushHistory();
    jumpTo(index, destination.point());
}

namespace {

// The room left between a selection gone to and the view's edges: 48 pixels, less in a small view.
QMarginsF selectionMargins(QSize port)
{
    const double dx = std::min(48.0, port.width() / 4.0);
    const double dy = std::min(48.0, port.height() / 4.0);
    return QMarginsF(dx, dy, dx, dy);
}

// Where the view's top-left goes to show `rect` (document-view space): along each axis, where it
// is already inside the visible rect by the margins, nowhere; else centred, or with the margin
// before it when it is larger than the room.
QPointF centredTopLeft(const QRectF& rect, const QRectF& visible, const QMarginsF& margins)
{
    const QRectF room = visible.marginsRemoved(margins);
    auto axis = [](double lo, double hi, double vlo, double vhi, double rlo, double rhi, double before) {
        if (lo >= rlo && hi <= rhi)
            return vlo;
        if (hi - lo > rhi - rlo)
            return lo - before;
        return (lo + hi) / 2 - (vhi - vlo) / 2;
    };
    return QPointF(
        axis(rect.left(), rect.right(), visible.left(), visible.right(), room.left(), room.right(), margins.left()),
        axis(rect.top(), rect.bottom(), visible.top(), visible.bottom(), room.top(), room.bottom(), margins.top()));
}

} // namespace

void PDFView::jumpToPage(int index, const std::function<void()>& scroll)
{
    pushHistory();
    m_inJump = true;
    setCurrentRow(m_layout.rowForPage(index));
    scroll();
    m_inJump = false;
    setCurrentPageIndex(index);
    updateGeometries();
    syncPageViews();
    scheduleRenderUpdate();
}

void PDFView::goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page)
{
    const int index = pageIndex(page.get());
    if (index < 0)
        return;
    jumpToPage(index, [&] { scrollRectToVisible(convertRectFromPage(rect, page.get()).translated(scrollOffset())); });
}

void PDFView::goToSelection(const PDFSelection& selection)
{
    const auto pages = selection.pages();
    if (pages.empty())
        return;
    // A selection at the very edge of the view, or half cut off, is easily missed (a search
    // match most of all): it is shown with room around it, centred where the view moves.
    const auto& page = pages.front();
    const int index = pageIndex(page.get());
    if (index < 0)
        return;
    jumpToPage(index, [&] {
        const QRectF shown =
            convertRectFromPage(selection.boundsForPage(page.get()), page.get()).translated(scrollOffset());
        scrollToDocumentPoint(centredTopLeft(shown, documentVisibleRect(), selectionMargins(viewport()->size())));
    });
}

bool PDFView::canGoToFirstPage() const
{
    return m_currentPage > 0 && m_layout.rowForPage(m_currentPage) > 0;
}

bool PDFView::canGoToLastPage() const
{
    return m_currentPage >= 0 && m_layout.rowForPage(m_currentPage) < m_layout.rowCount() - 1;
}

bool PDFView::canGoToNextPage() const
{
    return canGoToLastPage();
}

bool PDFView::canGoToPreviousPage() const
{
    return canGoToFirstPage();
}

void PDFView::goToFirstPage()
{
    if (m_layout.pageCount() > 0)
        jumpTo(0, std::nullopt);
}

void PDFView::goToLastPage()
{
    if (m_layout.pageCount() > 0)
        jumpTo(m_layout.firstPageInRow(m_layout.rowCount() - 1), std::nullopt);
}

void PDFView::goToNextPage()
{
    if (canGoToNextPage())
        jumpTo(m_layout.firstPageInRow(m_layout.rowForPage(m_currentPage) + 1), std::nullopt);
}

void PDFView::goToPreviousPage()
{
    if (canGoToPreviousPage())
        jumpTo(m_layout.firstPageInRow(m_layout.rowForPage(m_currentPage) - 1), std::nullopt);
}

std::optional<PDFView::HistoryEntry> PDFView::currentHistoryEntry() const
{
    const Anchor anchor = topLeftAnchor();
    if (!anchor.page)
        return std::nullopt;
    return HistoryEntry{anchor.page, anchor.point};
}

void PDFView::pushHistory()
{
    const auto here = currentHistoryEntry();
    if (!here)
        return;
    m_backStack.push_back(*here);
    if (m_backStack.size() > kHistoryLimit)
        m_backStack.erase(m_backStack.begin());
    m_forwardStack.clear();
    postHistoryChanged();
}

void PDFView::postHistoryChanged()
{
    NotificationCenter::defaultCenter().post(PDFViewChangedHistoryNotification, this);
}

void PDFView::goBack()
{
    stepThroughHistory(m_backStack, m_forwardStack);
}

void PDFView::goForward()
{
    stepThroughHistory(m_forwardStack, m_backStack);
}

void PDFView::stepThroughHistory(std::vector<HistoryEntry>& from, std::vector<HistoryEntry>& to)
{
    // Entries whose page has left the document are skipped.
    while (!from.empty()) {
        HistoryEntry entry = from.back();
        from.pop_back();
        const auto page = entry.page.lock();
        const int index = pageIndex(page.get());
        if (index < 0)
            continue;
        if (const auto here = currentHistoryEntry())
            to.push_back(*here);
        jumpTo(index, entry.point);
        break;
    }
    postHistoryChanged();
}

// ---- Coordinates ----------------------------------------------------------------------------

std::shared_ptr<PDFPage> PDFView::pageForPoint(QPointF viewPoint, bool nearest) const
{
    if (!m_document || m_layout.pageCount() == 0)
        return nullptr;
    const QRectF shown = m_layout.shownRect(m_currentRow);
    const QPointF doc = viewToDocumentView(viewPoint) - documentOrigin();
    const QPointF layoutPoint = doc / m_scaleFactor + shown.topLeft();
    int index = m_layout.pageAt(layoutPoint, m_currentRow, nearest);
    if (index >= 0 && !nearest && !pageRectInDocument(index).contains(viewToDocumentView(viewPoint)))
        index = -1; // rounding of page positions can leave a sliver outside
    return index >= 0 ? m_document->pageAtIndex(index) : nullptr;
}

QRectF PDFView::pageRectInView(const PDFPage* page) const
{
    const QRectF rect = pageRectInDocument(pageIndex(page));
    return rect.isNull() ? rect : rect.translated(-scrollOffset());
}

QTransform PDFView::pageToViewTransform(const PDFPage* page) const
{
    const QRectF rect = pageRectInView(page);
    if (rect.isNull())
        return {};
    return page->transformForBox(m_displayBox) * QTransform::fromScale(m_scaleFactor, m_scaleFactor)
           * QTransform::fromTranslate(rect.left(), rect.top());
}

QPointF PDFView::convertPointToPage(QPointF viewPoint, const PDFPage* page) const
{
    return page ? pageToViewTransform(page).inverted().map(viewPoint) : viewPoint;
}

QPointF PDFView::convertPointFromPage(QPointF pagePoint, const PDFPage* page) const
{
    return page ? pageToViewTransform(page).map(pagePoint) : pagePoint;
}

QRectF PDFView::convertRectToPage(const QRectF& viewRect, const PDFPage* page) const
{
    return page ? pageToViewTransform(page).inverted().mapRect(viewRect.normalized()) : viewRect;
}

QRectF PDFView::convertRectFromPage(const QRectF& pageRect, const PDFPage* page) const
{
    return page ? pageToViewTransform(page).mapRect(pageRect.normalized()) : pageRect;
}

PDFPageView* PDFView::pageViewForPage(const PDFPage* page) const
{
    return m_pageViews.value(page);
}

PDFPageView* PDFView::pageViewForPageAtIndex(int index) const
{
    return index >= 0 && index < int(m_layoutPages.size()) ? m_pageViews.value(m_layoutPages[index]) : nullptr;
}

// ---- Page views -----------------------------------------------------------------------------

void PDFView::updateGeometries()
{
    for (auto it = m_pageViews.begin(); it != m_pageViews.end(); ++it) {
        if (!it.value())
            continue;
        const QRectF rect = pageRectInView(it.key());
        if (rect.isNull()) {
            it.value()->hide();
            continue;
        }
        it.value()->setGeometry(
            QRect(rect.topLeft().toPoint(), QSize(int(std::ceil(rect.width())), int(std::ceil(rect.height())))));
    }
}

void PDFView::syncPageViews()
{
    // Pages on screen and one screen above and below have a page view; others lose theirs.
    QSet<const PDFPage*> wanted;
    std::vector<std::pair<int, std::shared_ptr<PDFPage>>> toAdd;
    if (m_document && m_layout.pageCount() > 0) {
        const double reach = viewport()->height();
        const QRectF shown = m_layout.shownRect(m_currentRow);
        const QRectF band = documentVisibleRect().adjusted(0, -reach, 0, reach).translated(-documentOrigin());
        const QRectF layoutRect(band.topLeft() / m_scaleFactor + shown.topLeft(), band.size() / m_scaleFactor);
        for (int index : m_layout.pagesIn(layoutRect, m_currentRow)) {
            const PDFPage* key = index < int(m_layoutPages.size()) ? m_layoutPages[index] : nullptr;
            if (!key)
                continue;
            wanted.insert(key);
            if (!m_pageViews.value(key))
                toAdd.emplace_back(index, m_document->pageAtIndex(index));
        }
    }
    for (auto it = m_pageViews.begin(); it != m_pageViews.end();) {
        if (!wanted.contains(it.key()) || !it.value()) {
            delete it.value().data();
            it = m_pageViews.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<const PDFPage*> visible;
    for (const auto& page : visiblePages())
        visible.push_back(page.get());
    if (visible != m_visiblePages) {
        m_visiblePages = std::move(visible);
        NotificationCenter::defaultCenter().post(PDFViewVisiblePagesChangedNotification, this);
    }
    // A page view shown into a shown viewport asks the X server where the pointer is, to send
    // enter and leave events: a round trip each, a dozen when a document is first laid out. Put
    // into a viewport hidden for the moment, they are shown with it and asked once. Only where
    // hiding it cannot take anything from the user: no page views yet, no focus in it, no drag.
    QWidget* focus = QApplication::focusWidget();
    const bool showTogether = toAdd.size() > 1 && m_pageViews.isEmpty() && viewport()->isVisible()
                              && !(focus && (focus == viewport() || viewport()->isAncestorOf(focus)))
                              && QApplication::mouseButtons() == Qt::NoButton;
    if (showTogether)
        viewport()->hide();
    for (auto& [index, page] : toAdd) {
        if (!page)
            continue;
        auto* view = new PDFPageView(this, page, viewport());
        m_pageViews.insert(page.get(), view);
        const QRectF rect = pageRectInView(page.get());
        view->setGeometry(
            QRect(rect.topLeft().toPoint(), QSize(int(std::ceil(rect.width())), int(std::ceil(rect.height())))));
        view->show();
        didAddPageView(view, page, index);
        if (m_delegate)
            m_delegate->pdfViewDidAddView(this, view, page, index);
    }
    if (showTogether)
        viewport()->show();
}

// ---- Events that move things ----------------------------------------------------------------

void PDFView::scrollContentsBy(int, int)
{
    updateGeometries();
    syncPageViews();
    updateCurrentPageFromScroll();
    scheduleRenderUpdate();
    viewport()->update();
}

void PDFView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    scheduleRenderUpdate();
}

void PDFView::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    // A hidden view (a tab in the background) keeps no tiles of its own.
    m_tileCache->clientsChanged();
}

PDFView::Anchor PDFView::topLeftAnchor() const
{
    // The page-space point at the view's top-left, even when it lies in a margin, so that
    // going back to it restores the exact position. The page is the one the layout was made
    // with, which may no longer be at the same index of the document.
    const auto page = laidOutPage(m_currentPage);
    if (!page || pageIndex(page.get()) < 0)
        return {};
    return {page, pageIndex(page.get()), convertPointToPage(QPointF(0, 0), page.get())};
}

PDFView::KeptPlace PDFView::keptPlace(bool keep) const
{
    if (!keep)
        return {};
    const Anchor anchor = topLeftAnchor();
    KeptPlace place{anchor.page, anchor.point, anchor.index, {}};
    if (!anchor.page)
        return place;
    // Those near the screen are known by their page views, enough for a step of the pages
    // editor; a larger gap falls back on the index.
    for (int i = anchor.index + 1; i < int(m_layoutPages.size()) && i <= anchor.index + kKeptPlaceFollowers; ++i) {
        auto page = laidOutPage(i);
        if (!page)
            break;
        place.followers.push_back(std::move(page));
    }
    return place;
}

std::shared_ptr<PDFPage> PDFView::laidOutPage(int index) const
{
    if (index < 0 || index >= int(m_layoutPages.size()))
        return nullptr;
    const PDFPage* laidOut = m_layoutPages[size_t(index)];
    if (!laidOut)
        return nullptr;
    // Its document holds it there unless the page list changed since the layout was made.
    if (const auto page = m_document ? m_document->pageAtIndex(index) : nullptr; page.get() == laidOut)
        return page;
    // Pages near the screen have a page view, and pages drawn a serial, each holding it weakly.
    if (const PDFPageView* view = m_pageViews.value(laidOut))
        return view->page();
    const auto known = m_pageSerials.constFind(laidOut);
    return known != m_pageSerials.cend() ? known->page.lock() : nullptr;
}

void PDFView::resizeEvent(QResizeEvent* event)
{
    const Anchor anchor = topLeftAnchor();
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (m_autoScales)
        applyAutoScale();
    if (anchor.index >= 0 && PDFDisplayModeIsContinuous(displayMode())) {
        const int frozenX = horizontalScrollBar()->value();
        m_inJump = true;
        jumpTo(anchor.index, anchor.point);
        m_inJump = false;
        if (m_clipViewFrozen)
            horizontalScrollBar()->setValue(frozenX);
    }
    placePasswordPanel();
    updateGeometries();
    syncPageViews();
    scheduleRenderUpdate();
}

void PDFView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        updateScrollBars();
}

bool PDFView::event(QEvent* event)
{
    const bool handled = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::Paint)
        paintScrollBarCorner();
    return handled;
}

// The style fills the square between the two scroll bars from the view's own colours; it is
// filled again from the bars' colours, so bars given colours of their own (by a dark theme) do
// not meet in a square of another colour.
void PDFView::paintScrollBarCorner()
{
    const QScrollBar* h = horizontalScrollBar();
    const QScrollBar* v = verticalScrollBar();
    if (!h->isVisible() || !v->isVisible())
        return;
    QStyleOption option;
    option.initFrom(v);
    option.rect =
        QRect(QPoint(v->mapTo(this, QPoint()).x(), h->mapTo(this, QPoint()).y()), QSize(v->width(), h->height()));
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelScrollAreaCorner, &option, &painter, this);
}

bool PDFView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        scheduleRenderUpdate();
    return QAbstractScrollArea::viewportEvent(event);
}
