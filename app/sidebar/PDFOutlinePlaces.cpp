/*
 * Maps each page to the outline items that lead to it and finds the item that governs a given
 * spot. The constructor fills and sorts the map once; itemBeingRead turns the view's scroll
 * position into a page and a height and leaves the search to itemAt. Items are held weakly, so a
 * lookup returns null for one that has since been destroyed.
 */
#include "sidebar/PDFOutlinePlaces.h"

#include "document/ZVPage.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfview/ZVPDFView.h"

#include <QScrollBar>

#include <algorithm>
#include <functional>

PDFOutlinePlaces::PDFOutlinePlaces(PDFDocument& document)
{
    // Visits a parent before its children. An item without a usable page is left out, but its
    // children are still visited.
    std::function<void(const std::shared_ptr<PDFOutline>&)> visit = [&](const std::shared_ptr<PDFOutline>& item) {
        if (!item)
            return;
        const auto destination = item->targetDestination();
        const auto page = destination ? std::dynamic_pointer_cast<ZVPage>(destination->page()) : nullptr;
        const int index = page ? document.indexForPage(page) : -1;
        // A height left unspecified is the largest value there is: the page's top.
        if (index >= 0)
            m_pages[index].push_back({destination->point().y(), item});
        for (int i = 0; i < item->numberOfChildren(); ++i)
            visit(item->childAtIndex(i));
    };
    visit(document.outlineRoot());
    for (auto& [index, places] : m_pages)
        std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.y > b.y; });
}

// With places at 700, 400 and 100 and a pageY of 399.5, the first place under 398.5 is 100, so the
// one before it, 400, is returned.
std::shared_ptr<PDFOutline> PDFOutlinePlaces::itemAt(int pageIndex, qreal pageY) const
{
    if (pageIndex < 0)
        return nullptr;
    // A heading gone to lies at the view's top, give or take the rounding of the way there.
    constexpr qreal kSlack = 1.0;
    if (const auto found = m_pages.find(pageIndex); found != m_pages.end()) {
        const auto& places = found->second;
        const auto below =
            std::find_if(places.begin(), places.end(), [&](const Place& place) { return place.y < pageY - kSlack; });
        if (below != places.begin())
            return std::prev(below)->item.lock();
    }
    // The section running onto the page began on an earlier one.
    const auto before = m_pages.lower_bound(pageIndex);
    if (before == m_pages.begin())
        return nullptr;
    // An entry is created only together with its first place, so back() always has an element.
    return std::prev(before)->second.back().item.lock();
}

std::shared_ptr<PDFOutline> PDFOutlinePlaces::itemBeingRead(const ZVPDFView& view) const
{
    const auto page = view.currentPage();
    const auto document = view.document();
    if (!page || !document)
        return nullptr;
    const int index = document->indexForPage(page);
    const QRectF pageRect = view.pageRectInView(page.get());
    if (pageRect.isEmpty())
        return itemAt(index);
    // A page 900 high in a view of 600 gives min(150, 200) = 150.
    const qreal margin = std::min(pageRect.height() / 6, view.viewport()->height() / 3.0);
    const QScrollBar* bar = view.verticalScrollBar();
    const qreal line = bar->value() >= bar->maximum() ? view.viewport()->height() : margin;
    // Clamping keeps the point on the page when the line falls above or below it. The check for an
    // empty rectangle ensures that the bounds are in order.
    const QPointF onPage(pageRect.left(), std::clamp(line, pageRect.top(), pageRect.bottom()));
    return itemAt(index, view.convertPointToPage(onPage, page.get()).y());
}
