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

namespace {
// A document of more pages than this is first laid out with only its first pages read.
constexpr int kProvisionalLayoutAbove = 100;
constexpr int kProvisionalLayoutPages = 16;
// Pages read on either side of a page gone to while the layout is provisional.
constexpr int kProvisionalLayoutReach = 8;
// Pages after the reader's page remembered across a page-list change, one of which takes its place
// if it goes.
constexpr int kKeptPlaceFollowers = 16;
// Pages laid out per turn of the event loop when the rest of a long document's pages have been
// read: making each page's object costs microseconds, so a turn stays well within a frame. A
// step also stops once it has taken kLayoutStepBudgetMs, for a machine under load.
constexpr int kLayoutStepPages = 400;
constexpr int kLayoutStepBudgetMs = 6;
// Steps of scroll bars for arrow keys and wheel lines, in view pixels.
constexpr int kLineStep = 40;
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

// ---- Layout ---------------------------------------------------------------------------------

void PDFView::setDisplayMode(PDFDisplayMode mode)
{
    if (mode < kPDFDisplaySinglePage || mode > kPDFDisplayTwoUpContinuous || mode == displayMode())
        return;
    PDFLayout::Options options = m_layout.options();
    options.mode = mode;
    const int page = m_currentPage;
    m_layout.setOptions(options);
    relayout(false, m_provisionalPages);
    if (page >= 0)
        jumpTo(page, std::nullopt);
    NotificationCenter::defaultCenter().post(PDFViewDisplayModeChangedNotification, this);
}

void PDFView::setDisplaysAsBook(bool asBook)
{
    if (asBook == displaysAsBook())
        return;
    PDFLayout::Options options = m_layout.options();
    options.displaysAsBook = asBook;
    m_layout.setOptions(options);
    const int page = m_currentPage;
    relayout(false, m_provisionalPages);
    if (page >= 0)
        jumpTo(page, std::nullopt);
}

void PDFView::setDisplaysPageBreaks(bool breaks)
{
    if (breaks == displaysPageBreaks())
        return;
    PDFLayout::Options options = m_layout.options();
    options.displaysPageBreaks = breaks;
    m_layout.setOptions(options);
    relayout(true, m_provisionalPages);
}

void PDFView::setDisplayBox(PDFDisplayBox box)
{
    if (box < kPDFDisplayBoxMediaBox || box > kPDFDisplayBoxArtBox || box == m_displayBox)
        return;
    m_displayBox = box;
    m_pageSerials.clear(); // tiles of the other box are of no use now
    m_serialPages.clear();
    m_lastSharp.clear();
    const int page = m_currentPage;
    relayout(false, m_provisionalPages);
    if (page >= 0)
        jumpTo(page, std::nullopt);
    NotificationCenter::defaultCenter().post(PDFViewDisplayBoxChangedNotification, this);
}

void PDFView::layoutDocumentView()
{
    relayout(true, m_provisionalPages);
}

void PDFView::completeLayout()
{
    if (m_provisionalPages > 0)
        relayout(true);
}

void PDFView::completeLayoutInSteps()
{
    if (m_provisionalPages <= 0)
        return;
    ++m_layoutStepsTaken;
    readIntoLayout(m_provisionalPages, m_provisionalPages + kLayoutStepPages, true);
    if (m_provisionalPages <= 0 || m_layoutCompletionQueued)
        return;
    m_layoutCompletionQueued = true;
    MainQueue::afterInput(nextLayoutStep(), this);
}

std::function<void()> PDFView::nextLayoutStep()
{
    const std::weak_ptr<PDFDocument> shown = m_document;
    return [this, shown] {
        m_layoutCompletionQueued = false;
        if (m_document && m_document == shown.lock())
            completeLayoutInSteps();
    };
}

void PDFView::relayout(bool keepPosition, int provisionalPages, int around)
{
    const bool wasProvisional = m_provisionalPages > 0;
    // A provisional layout keeps the pages it has read and reads those around `around` too.
    const std::vector<const PDFPage*> readBefore =
        wasProvisional && provisionalPages > 0 ? m_layoutPages : std::vector<const PDFPage*>();
    const KeptPlace place = keptPlace(keepPosition);

    const int count = m_document ? m_document->pageCount() : 0;
    m_layoutPages.assign(count, nullptr);
    m_linkCache.clear(); // keyed by address: a page that left may have been replaced at it
    const int read =
        provisionalPages > 0 && count > kProvisionalLayoutAbove ? std::min(count, provisionalPages) : count;
    if (read == count) {
        layOutPagesFrom(0, place, wasProvisional);
        return;
    }

    // Pages are given up to the last one read; the rest stand in as one run.
    std::vector<int> wanted;
    for (int i = 0; i < read; ++i)
        wanted.push_back(i);
    for (int i = 0; i < int(readBefore.size()) && i < count; ++i) {
        if (i >= read && readBefore[i] && m_document->indexForPage(readBefore[i]) == i)
            wanted.push_back(i);
    }
    if (around >= 0) {
        for (int i = std::max(read, around - kProvisionalLayoutReach);
             i <= std::min(count - 1, around + kProvisionalLayoutReach); ++i)
            wanted.push_back(i);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // Pages not read yet stand in at the size of the page read last before them.
    std::vector<QSizeF> sizes(wanted.empty() ? 0 : size_t(wanted.back() + 1));
    QSizeF standIn(612, 792);
    size_t next = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const auto page = next < wanted.size() && wanted[next] == i ? m_document->pageAtIndex(i) : nullptr;
        if (next < wanted.size() && wanted[next] == i)
            ++next;
        if (page)
            sizes[i] = takeIntoLayout(i, page);
        if (m_layoutPages[i] && !sizes[i].isEmpty())
            standIn = sizes[i];
        else if (!m_layoutPages[i])
            sizes[i] = standIn;
    }
    m_provisionalPages = read;
    forgetSerialsOfPagesGone();
    const int standIns = count - int(sizes.size());
    m_layout.setPageSizes(std::move(sizes));
    m_layout.setStandIns(standIns, standIn);
    // Room for the pages to come as they are read, and for as many again: a paste of the document
    // into itself then never moves the layout's lists to fresh memory in one of its steps (at
    // 48,300 pages, 17 ms of one). Room not used is never touched, so it takes no memory.
    m_layout.reserve(int(std::min<qint64>(qint64(count) * 2, std::numeric_limits<int>::max())));
    finishLayoutChange(place, wasProvisional);
}

void PDFView::relayoutFrom(int first)
{
    const int count = m_document ? m_document->pageCount() : 0;
    // A provisional layout, or one made before pages it does not know of came in, is made anew.
    if (first <= 0 || m_provisionalPages > 0 || m_layout.standInCount() > 0 || first > int(m_layoutPages.size())
        || first > count) {
        relayout(true);
        return;
    }
    const KeptPlace place = keptPlace(true);
    m_linkCache.clear(); // keyed by address: a page that left may have been replaced at it
    layOutPagesFrom(first, place, false);
}

void PDFView::layOutPagesFrom(int first, const KeptPlace& place, bool wasProvisional)
{
    const int count = m_document ? m_document->pageCount() : 0;
    m_layoutPages.resize(size_t(count), nullptr);
    std::vector<QSizeF> sizes(size_t(std::max(0, count - first)));
    for (int i = first; i < count; ++i) {
        m_layoutPages[size_t(i)] = nullptr;
        if (const auto page = m_document->pageAtIndex(i))
            sizes[size_t(i - first)] = takeIntoLayout(i, page);
    }
    m_provisionalPages = 0;
    forgetSerialsOfPagesGone();
    m_layout.replacePagesFrom(first, sizes);
    finishLayoutChange(place, wasProvisional);
}

QSizeF PDFView::takeIntoLayout(int index, const std::shared_ptr<PDFPage>& page)
{
    ++m_pagesReadForLayout;
    m_layoutPages[index] = page.get();
    const auto known = m_pageSerials.find(page.get());
    if (known != m_pageSerials.end()) {
        if (known->page.lock() == page) {
            known->index = index;
        } else {
            m_serialPages.remove(known->serial);
            m_pageSerials.erase(known);
        }
    }
    return page->displaySize(m_displayBox);
}

void PDFView::forgetSerialsOfPagesGone()
{
    const int count = int(m_layoutPages.size());
    for (auto it = m_pageSerials.begin(); it != m_pageSerials.end();) {
        const int index = it->index;
        if (index >= 0 && index < count && m_layoutPages[size_t(index)] == it.key() && !it->page.expired()) {
            ++it;
        } else {
            m_serialPages.remove(it->serial);
            it = m_pageSerials.erase(it);
        }
    }
}

quint64 PDFView::tileSerialForPage(const PDFPage* page) const
{
    const int index = pageIndex(page);
    if (index < 0 || index >= int(m_layoutPages.size()) || m_layoutPages[size_t(index)] != page)
        return 0;
    const auto known = m_pageSerials.constFind(page);
    if (known != m_pageSerials.cend())
        return known->serial;
    const auto held = std::const_pointer_cast<PDFPage>(page->weak_from_this().lock());
    if (!held)
        return 0;
    const quint64 serial = PDFTileCache::newPageSerial();
    m_pageSerials.insert(page, {held, serial, index});
    m_serialPages.insert(serial, page);
    return serial;
}

void PDFView::readIntoLayout(int first, int last, bool keepPosition)
{
    const int count = m_document ? m_document->pageCount() : 0;
    if (m_provisionalPages <= 0 || int(m_layoutPages.size()) != count || m_layout.pageCount() != count) {
        relayout(keepPosition, m_provisionalPages);
        return;
    }
    const KeptPlace place = keptPlace(keepPosition);
    first = std::max(0, first);
    last = std::min(count, last);

    // Only the pages of this range are read and only their rows laid out again; those read
    // before keep their slots, sizes and serials, so laying out a long document in steps costs
    // each page once and each step only its own pages.
    std::vector<QSizeF> sizes;
    sizes.reserve(size_t(std::max(0, last - first)));
    std::optional<QSizeF> lastRead;
    QElapsedTimer clock;
    clock.start();
    int readNow = 0;
    int i = first;
    for (; i < last; ++i) {
        // Pages close to the one gone to are read whatever the time; steps stop on their budget.
        if (!m_layoutPages[i] && keepPosition && readNow > 0 && readNow % 32 == 0
            && clock.elapsed() >= kLayoutStepBudgetMs)
            break;
        const auto page = m_layoutPages[i] ? nullptr : m_document->pageAtIndex(i);
        if (page) {
            ++readNow;
            sizes.push_back(takeIntoLayout(i, page));
        } else {
            sizes.push_back(m_layout.pageSize(i));
        }
        if (m_layoutPages[i] && !sizes.back().isEmpty())
            lastRead = sizes.back();
    }
    last = i;
    const ShownPages shownBefore = shownPages();
    const int givenBefore = m_layout.pageCount() - m_layout.standInCount();
    m_layout.setPageSizes(first, sizes);
    // The pages after the last one given that are not read yet stand in at the size of the
    // last one read.
    if (lastRead && last >= givenBefore)
        m_layout.setStandIns(m_layout.standInCount(), *lastRead);

    const bool wasProvisional = true;
    // A page that cannot be read is passed over like one that was, or the steps would stop at it.
    if (first <= m_provisionalPages && last > m_provisionalPages)
        m_provisionalPages = last;
    while (m_provisionalPages < count && m_layoutPages[m_provisionalPages])
        ++m_provisionalPages;
    if (m_provisionalPages >= count)
        m_provisionalPages = 0;
    finishLayoutChange(place, wasProvisional, &shownBefore);
}

PDFView::ShownPages PDFView::shownPages() const
{
    ShownPages pages;
    if (!m_document || m_layout.pageCount() == 0)
        return pages;
    const QRectF shown = m_layout.shownRect(m_currentRow);
    const QRectF visible = documentVisibleRect().translated(-documentOrigin());
    // Frames and shadows reach a little past a page.
    const double reach = PDFLayout::kPageBreakMargin;
    const QRectF layoutRect =
        QRectF(visible.topLeft() / m_scaleFactor + shown.topLeft(), visible.size() / m_scaleFactor)
            .adjusted(-reach, -reach, reach, reach);
    for (int index : m_layout.pagesIn(layoutRect, m_currentRow)) {
        const PDFPage* page = index < int(m_layoutPages.size()) ? m_layoutPages[index] : nullptr;
        pages.emplace_back(page, pageRectInDocument(index).translated(-scrollOffset()).toAlignedRect());
    }
    return pages;
}

void PDFView::finishLayoutChange(const KeptPlace& place, bool wasProvisional, const ShownPages* shownBefore)
{
    const int count = m_layout.pageCount();
    if (count == 0) {
        m_currentPage = -1;
    } else {
        m_currentPage = std::clamp(m_currentPage, 0, count - 1);
        m_currentRow = std::clamp(m_currentRow, 0, m_layout.rowCount() - 1);
        if (!PDFDisplayModeIsContinuous(displayMode()))
            m_currentRow = m_layout.rowForPage(m_currentPage);
    }
    updateScrollBars();

    if (const int index = placeAfterChange(place, count); index >= 0) {
        m_inJump = true;
        jumpTo(index, place.point);
        m_inJump = false;
    }
    updateGeometries();
    syncPageViews();
    scheduleRenderUpdate();
    // A step that laid out pages off the screen has nothing new to draw; drawing the whole view
    // again on every step kept the window system copying it, and the next paint waiting for that.
    if (!shownBefore || *shownBefore != shownPages())
        viewport()->update();
    if (wasProvisional && m_provisionalPages == 0)
        NotificationCenter::defaultCenter().post(PDFViewPagesLaidOutNotification, this);
}

int PDFView::placeAfterChange(const KeptPlace& place, int count) const
{
    if (place.index < 0 || count == 0)
        return -1;
    if (const auto page = place.page.lock(); page && pageIndex(page.get()) >= 0)
        return pageIndex(page.get());
    // The page was taken away: the page after it takes its place, else (it was the last, or
    // those after it went too) the page now at its index, the one before it for the last page.
    for (const auto& follower : place.followers) {
        if (const auto page = follower.lock(); page && pageIndex(page.get()) >= 0)
            return pageIndex(page.get());
    }
    return std::min(place.index, count - 1);
}

int PDFView::pageIndex(const PDFPage* page) const
{
    if (!page)
        return -1;
    // Pages drawn know where they were laid out; the document knows where its other pages are,
    // checked against the layout, which may be older than the page list.
    const int count = int(m_layoutPages.size());
    const auto known = m_pageSerials.find(page);
    if (known != m_pageSerials.end() && known->index >= 0 && known->index < count
        && m_layoutPages[size_t(known->index)] == page)
        return known->index;
    const int inDocument = m_document ? m_document->indexForPage(page) : -1;
    if (inDocument >= 0 && inDocument < count && m_layoutPages[size_t(inDocument)] == page)
        return inDocument;
    // Only when the page list changed since the layout was made.
    const auto slot = std::find(m_layoutPages.begin(), m_layoutPages.end(), page);
    if (slot != m_layoutPages.end()) {
        const int index = int(slot - m_layoutPages.begin());
        if (known != m_pageSerials.end())
            known->index = index;
        return index;
    }
    // A page not read for a provisional layout is still the document's (jumpTo lays it out).
    return m_provisionalPages > 0 ? inDocument : -1;
}

QSizeF PDFView::documentSize() const
{
    const QRectF shown = m_layout.shownRect(m_currentRow);
    const QSizeF content = shown.size() * m_scaleFactor;
    const QSize port = viewport()->size();
    return QSizeF(std::max<double>(content.width(), port.width()), std::max<double>(content.height(), port.height()));
}

QPointF PDFView::documentOrigin() const
{
    // Where the shown part of the layout starts in the document view: centred when it is
    // smaller than the view, whole pixels so pages land on the pixel grid.
    const QSizeF content = m_layout.shownRect(m_currentRow).size() * m_scaleFactor;
    const QSizeF doc = documentSize();
    return QPointF(std::floor((doc.width() - content.width()) / 2), std::floor((doc.height() - content.height()) / 2));
}

QRectF PDFView::pageRectInDocument(int index) const
{
    if (!m_layout.isPageShown(index, m_currentRow))
        return {};
    const QRectF shown = m_layout.shownRect(m_currentRow);
    const QRectF rect = m_layout.pageRect(index);
    const QPointF origin = documentOrigin();
    const QPointF topLeft((rect.left() - shown.left()) * m_scaleFactor + origin.x(),
                          (rect.top() - shown.top()) * m_scaleFactor + origin.y());
    return QRectF(QPointF(std::round(topLeft.x()), std::round(topLeft.y())), rect.size() * m_scaleFactor);
}

void PDFView::updateScrollBars()
{
    const QSizeF doc = documentSize();
    const QSize port = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    const int frozenX = h->value();
    // A hair of tolerance: a fit computed in floating point must not bring up a scroll bar.
    // Scroll bars count in int: a document taller than that (a vast one at a high zoom) is
    // cut short rather than overflowing.
    const auto extent = [](double length) { return static_cast<int>(std::min(std::ceil(length - 0.01), 2.0e9)); };
    h->setRange(0, std::max(0, extent(doc.width()) - port.width()));
    v->setRange(0, std::max(0, extent(doc.height()) - port.height()));
    h->setPageStep(port.width());
    v->setPageStep(std::max(kLineStep, port.height() - kLineStep));
    if (m_clipViewFrozen)
        h->setValue(frozenX);
}

QPointF PDFView::scrollOffset() const
{
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PDFView::scrollToDocumentPoint(QPointF topLeft)
{
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(topLeft.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(topLeft.y())));
}

QWidget* PDFView::documentView() const
{
    return viewport();
}

QRectF PDFView::documentVisibleRect() const
{
    return QRectF(scrollOffset(), QSizeF(viewport()->size()));
}

bool PDFView::scrollRectToVisible(const QRectF& documentRect)
{
    const QRectF visible = documentVisibleRect();
    auto axis = [](double lo, double hi, double vlo, double vhi) {
        // Already inside: stay. Larger than the view: show its start. Else the least move.
        if (lo >= vlo && hi <= vhi)
            return vlo;
        if (hi - lo > vhi - vlo || lo < vlo)
            return lo;
        return vlo + (hi - vhi);
    };
    const double x = axis(documentRect.left(), documentRect.right(), visible.left(), visible.right());
    const double y = axis(documentRect.top(), documentRect.bottom(), visible.top(), visible.bottom());
    const QPointF before = scrollOffset();
    scrollToDocumentPoint(QPointF(x, y));
    return scrollOffset() != before;
}

bool PDFView::autoscroll(QPoint viewPoint)
{
    const QRect port = viewport()->rect();
    if (port.contains(viewPoint))
        return false;
    const int dx = viewPoint.x() < port.left()    ? viewPoint.x() - port.left()
                   : viewPoint.x() > port.right() ? viewPoint.x() - port.right()
                                                  : 0;
    const int dy = viewPoint.y() < port.top()      ? viewPoint.y() - port.top()
                   : viewPoint.y() > port.bottom() ? viewPoint.y() - port.bottom()
                                                   : 0;
    const QPointF before = scrollOffset();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
    return scrollOffset() != before;
}

int PDFView::scrollerWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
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
