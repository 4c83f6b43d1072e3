// The view's layout: display mode, book and page-break options, the display box, laying out
// the pages (a long document first provisionally, then the rest in steps between events), the
// place kept across a change of the page list, and the document's place in the scroll area.

#include "pdfkit/view/PDFView.h"

#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFDocumentNotificationInfo.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFPageView.h"
#include "pdfkit/view/PDFTileCache.h"
#include "pdfkit/view/PDFTileRenderer.h"
#include "pdfkit/view/internal/ViewLayoutLimits.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace pdfviewlayout;

namespace {
// Pages laid out per turn of the event loop when the rest of a long document's pages have been
// read: making each page's object costs microseconds, so a turn stays well within a frame. A
// step also stops once it has taken kLayoutStepBudgetMs, for a machine under load.
constexpr int kLayoutStepPages = 400;
constexpr int kLayoutStepBudgetMs = 6;
} // namespace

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
