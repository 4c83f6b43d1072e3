/*
 * Keeps a table of page geometries in which equal ones are stored once and each page holds a
 * one-byte index into them. read() fills it range by range, at() looks pages up and pageRemoved()
 * closes the gap a removal leaves. The generation stamped on the table ties them together: a
 * lookup with another one finds nothing.
 */
#include "pdfkit/core/internal/KnownGeometries.h"
#include "pdfkit/core/internal/MuTry.h"

#include <algorithm>

namespace zvmu {

namespace {

pdf_obj* newReference(fz_context* ctx, pdf_document* doc, int num)
{
    // fz_var keeps the value reliable across the longjmp of a MuPDF error; null then tells read()
    // to leave the page unknown.
    pdf_obj* ref = nullptr;
    fz_var(ref);
    tryMu(ctx, [&] { ref = pdf_new_indirect(ctx, doc, num, 0); });
    return ref;
}

} // namespace

void KnownGeometries::read(fz_context* ctx, pdf_document* doc, quint64 treeGeneration, int from, int to)
{
    const int count = doc->fwd_page_map ? doc->map_page_count : 0;
    // Without a forward map the count is 0, which empties the table.
    if (treeGeneration != m_treeGeneration || int(m_kindOfPage.size()) != count) {
        clear();
        m_treeGeneration = treeGeneration;
        m_kindOfPage.assign(size_t(count), kUnknown);
    }
    from = std::max(0, from);
    to = std::min(count, to);
    size_t last = 0; // the kind of the page before: runs of one size are the rule
    for (int i = from; i < to; ++i) {
        if (m_kindOfPage[size_t(i)] != kUnknown || doc->fwd_page_map[i] <= 0)
            continue;
        pdf_obj* ref = newReference(ctx, doc, doc->fwd_page_map[i]);
        if (!ref)
            continue;
        const PageGeometry g = readPageGeometry(ctx, ref);
        pdf_drop_obj(ctx, ref);
        if (last >= m_kinds.size() || !identical(*m_kinds[last], g)) {
            const auto same =
                std::find_if(m_kinds.begin(), m_kinds.end(), [&](const auto& kind) { return identical(*kind, g); });
            if (same != m_kinds.end()) {
                last = size_t(same - m_kinds.begin());
            } else if (m_kinds.size() < kUnknown) {
                // Indexes stop at 254, as 0xFF marks an unread page.
                last = m_kinds.size();
                m_kinds.push_back(sharedPageGeometry(g));
            } else {
                continue; // more sizes than a byte names: such pages read their own
            }
        }
        m_kindOfPage[size_t(i)] = std::uint8_t(last);
    }
}

std::shared_ptr<const PageGeometry> KnownGeometries::at(int index, quint64 treeGeneration) const
{
    if (treeGeneration != m_treeGeneration || index < 0 || size_t(index) >= m_kindOfPage.size())
        return nullptr;
    const std::uint8_t kind = m_kindOfPage[size_t(index)];
    return kind == kUnknown ? nullptr : m_kinds[kind];
}

void KnownGeometries::pageRemoved(int index, quint64 before, quint64 after)
{
    if (before != m_treeGeneration || index < 0 || size_t(index) >= m_kindOfPage.size())
        return;
    // Kinds 0, 1, 0 become 0, 0 when page 1 goes; m_kinds keeps its entries, so the remaining
    // indexes stay valid.
    m_kindOfPage.erase(m_kindOfPage.begin() + index);
    m_treeGeneration = after;
}

void KnownGeometries::clear()
{
    // The generation is left alone: with no entries, at() fails its range check anyway.
    m_kinds.clear();
    m_kindOfPage.clear();
    m_kindOfPage.shrink_to_fit();
}

} // namespace zvmu
