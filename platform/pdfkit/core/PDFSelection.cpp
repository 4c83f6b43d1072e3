#include "pdfkit/core/PDFSelection.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/Private.h"

#include <algorithm>

PDFSelection::PDFSelection(const std::shared_ptr<PDFDocument>& document)
    : m_document(document)
{
}

PDFSelection::PDFSelection(const std::shared_ptr<PDFPage>& page, int location, int length)
{
    if (!page)
        return;
    m_document = page->document();
    addRange(PDFTextRange{page, location, length});
}

void PDFSelection::addRange(const PDFTextRange& range)
{
    if (!range.page || range.length <= 0 || range.location < 0)
        return;
    if (m_document.expired())
        m_document = range.page->document();
    // Callers add ranges in document order; addSelection sorts and merges.
    m_ranges.push_back(range);
}

void PDFSelection::normalise()
{
    // Order by page position in the document (pages in no document go last, in their order
    // of appearance), then by location; merge ranges that touch.
    std::vector<std::pair<int, PDFTextRange>> keyed;
    keyed.reserve(m_ranges.size());
    for (const auto& r : m_ranges) {
        const int index = r.page->pageIndex();
        keyed.emplace_back(index < 0 ? INT_MAX : index, r);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second.page != b.second.page)
            return false;
        return a.second.location < b.second.location;
    });
    std::vector<PDFTextRange> merged;
    for (auto& [index, r] : keyed) {
        if (!merged.empty() && merged.back().page == r.page && r.location <= merged.back().end()) {
            const int end = std::max(merged.back().end(), r.end());
            merged.back().length = end - merged.back().location;
        } else {
            merged.push_back(r);
        }
    }
    m_ranges = std::move(merged);
}

bool PDFSelection::isEmpty() const
{
    return std::none_of(m_ranges.begin(), m_ranges.end(), [](const auto& r) { return r.length > 0; });
}

std::vector<std::shared_ptr<PDFPage>> PDFSelection::pages() const
{
    std::vector<std::shared_ptr<PDFPage>> out;
    for (const auto& r : m_ranges)
        if (out.empty() || out.back() != r.page)
            out.push_back(r.page);
    return out;
}

QString PDFSelection::string() const
{
    QString out;
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        const auto& r = m_ranges[i];
        if (i > 0 && !out.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
        out += zvpage::text(r.page.get())->stringFor(r.location, r.length);
    }
    return out;
}

QRectF PDFSelection::boundsForPage(const PDFPage* page) const
{
    QRectF bounds;
    for (const auto& r : m_ranges)
        if (r.page.get() == page) {
            const QRectF b = zvpage::text(page)->boundsFor(r.location, r.length);
            if (!b.isNull())
                bounds = bounds.isNull() ? b : bounds.united(b);
        }
    return bounds;
}

std::vector<PDFSelection> PDFSelection::selectionsByLine() const
{
    std::vector<PDFSelection> out;
    for (const auto& r : m_ranges)
        for (auto [a, b] : zvpage::text(r.page.get())->lineRangesFor(r.location, r.length)) {
            PDFSelection line(r.page, a, b - a);
            line.m_document = m_document;
            out.push_back(std::move(line));
        }
    return out;
}

std::vector<std::array<QPointF, 4>> PDFSelection::quadPointsForPage(const PDFPage* page) const
{
    std::vector<std::array<QPointF, 4>> out;
    for (const auto& r : m_ranges)
        if (r.page.get() == page) {
            auto quads = zvpage::text(page)->quadsFor(r.location, r.length);
            out.insert(out.end(), quads.begin(), quads.end());
        }
    return out;
}

int PDFSelection::numberOfTextRangesOnPage(const PDFPage* page) const
{
    return int(std::count_if(m_ranges.begin(), m_ranges.end(), [page](const auto& r) { return r.page.get() == page; }));
}

PDFTextRange PDFSelection::rangeAtIndex(int index, const PDFPage* page) const
{
    int i = 0;
    for (const auto& r : m_ranges)
        if (r.page.get() == page && i++ == index)
            return r;
    return PDFTextRange{nullptr, -1, 0};
}

void PDFSelection::addSelection(const PDFSelection& other)
{
    if (m_document.expired())
        m_document = other.m_document;
    m_ranges.insert(m_ranges.end(), other.m_ranges.begin(), other.m_ranges.end());
    normalise();
}

namespace {

// The next (step +1) or previous (-1) page of the document that has text.
std::shared_ptr<PDFPage> neighbourWithText(const std::shared_ptr<PDFPage>& page, int step)
{
    auto doc = page->document();
    if (!doc)
        return nullptr;
    for (int i = doc->indexForPage(page.get()) + step; i >= 0 && i < doc->pageCount(); i += step)
        if (auto p = doc->pageAtIndex(i); p && p->numberOfCharacters() > 0)
            return p;
    return nullptr;
}

} // namespace

void PDFSelection::extendSelectionAtEnd(int n)
{
    if (isEmpty() || n == 0)
        return;
    if (n > 0) {
        while (n > 0) {
            PDFTextRange& last = m_ranges.back();
            const int count = last.page->numberOfCharacters();
            const int room = count - last.end();
            const int take = std::min(room, n);
            last.length += take;
            n -= take;
            if (n == 0)
                break;
            auto next = neighbourWithText(last.page, +1);
            if (!next)
                break;
            const int first = std::min(n, next->numberOfCharacters());
            m_ranges.push_back(PDFTextRange{next, 0, first});
            n -= first;
        }
        return;
    }
    int remove = -n;
    while (remove > 0) {
        PDFTextRange& last = m_ranges.back();
        if (last.length > remove) {
            last.length -= remove;
            break;
        }
        if (m_ranges.size() == 1) {
            last.length = 1;
            break;
        }
        remove -= last.length;
        m_ranges.pop_back();
    }
}

void PDFSelection::extendSelectionAtStart(int n)
{
    if (isEmpty() || n == 0)
        return;
    if (n > 0) {
        while (n > 0) {
            PDFTextRange& first = m_ranges.front();
            const int take = std::min(first.location, n);
            first.location -= take;
            first.length += take;
            n -= take;
            if (n == 0)
                break;
            auto previous = neighbourWithText(first.page, -1);
            if (!previous)
                break;
            const int count = previous->numberOfCharacters();
            const int len = std::min(n, count);
            m_ranges.insert(m_ranges.begin(), PDFTextRange{previous, count - len, len});
            n -= len;
        }
        return;
    }
    int remove = -n;
    while (remove > 0) {
        PDFTextRange& first = m_ranges.front();
        if (first.length > remove) {
            first.location += remove;
            first.length -= remove;
            break;
        }
        if (m_ranges.size() == 1) {
            first.location = first.end() - 1;
            first.length = 1;
            break;
        }
        remove -= first.length;
        m_ranges.erase(m_ranges.begin());
    }
}

bool PDFSelection::operator==(const PDFSelection& other) const
{
    if (m_ranges.size() != other.m_ranges.size())
        return false;
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        const auto& a = m_ranges[i];
        const auto& b = other.m_ranges[i];
        if (a.page != b.page || a.location != b.location || a.length != b.length)
            return false;
    }
    return true;
}
