#pragma once

#include "pdfkit/core/internal/PageGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zvmu {

// The geometry of every page of a document, read by a worker in one pass, so that page objects
// made afterwards (a view asks every page of a long document for its size) are given theirs
// without MuPDF parsing their page dictionaries again. Kept small: the pages of a document come
// in a few sizes, so each page keeps one byte naming its kind. Under the document's lock.
class KnownGeometries {
public:
    // Reads pages [from, to) of the page tree, given through MuPDF's page maps (built), for the
    // tree as it is at `treeGeneration`; a generation other than the one of earlier reads starts
    // the table anew. Caller holds the document's lock.
    void read(fz_context* ctx, pdf_document* doc, quint64 treeGeneration, int from, int to);
    // The geometry read for the page at `index`, or null where none was read or the page tree
    // changed since (`treeGeneration` is the tree's now).
    std::shared_ptr<const PageGeometry> at(int index, quint64 treeGeneration) const;
    // The page at `index` was taken out of the tree as it was at `before`, which is at `after`
    // now: the pages after it move up one place and keep what was read of them (a removal
    // changes no other page's inherited boxes). Where the table is of another tree, nothing
    // changes and it stays unknown to the new one.
    void pageRemoved(int index, quint64 before, quint64 after);
    void clear();

private:
    static constexpr std::uint8_t kUnknown = 0xFF;
    quint64 m_treeGeneration = 0;
    std::vector<std::shared_ptr<const PageGeometry>> m_kinds;
    std::vector<std::uint8_t> m_kindOfPage;
};

} // namespace zvmu
