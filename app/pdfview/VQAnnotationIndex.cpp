/*
 * Finds the annotations that meet an area, usually without testing each one, by filing their
 * positions in a grid of square cells. The list and its areas come in through reset, move refiles
 * one entry whose area changed, and meeting gathers candidates from the cells under the area and
 * then tests them exactly. Entries whose area is unusable or very large go to m_wide instead of
 * the grid. Positions are indices into the list last given to reset, so they mean something only
 * while holds is true for the caller's list.
 */
#include "pdfview/VQAnnotationIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// Square cells of this many points: an annotation of a usual size with its margins meets one to
// four of them.
constexpr double kCellSize = 64;
// An area over more cells than this is kept in the list every search reads.
constexpr qint64 kMostCells = 64;
// Cell numbers stay within this, so a far-off area cannot make a search walk billions of cells.
constexpr double kFarthestCell = 1 << 20;

// Zero or negative width or height counts as unusable, like NaN and infinity.
bool isUsable(const QRectF& area)
{
    return std::isfinite(area.left()) && std::isfinite(area.top()) && std::isfinite(area.right())
           && std::isfinite(area.bottom()) && !area.isEmpty();
}

// Rounds down rather than towards zero, so -1 falls in cell -1 and not in cell 0, while 130 falls
// in cell 2. The clamp works on the double, because converting an out-of-range value to int is
// undefined.
int cellAt(double coordinate)
{
    return int(std::clamp(std::floor(coordinate / kCellSize), -kFarthestCell, kFarthestCell));
}

} // namespace

VQAnnotationIndex::Cells VQAnnotationIndex::cellsOf(const QRectF& area)
{
    if (!isUsable(area))
        return {};
    // Both ends are inclusive: an area from x = 60 to 70 takes columns 0 and 1.
    const QRectF r = area.normalized();
    return {cellAt(r.left()), cellAt(r.top()), cellAt(r.right()), cellAt(r.bottom())};
}

bool VQAnnotationIndex::holds(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations) const
{
    // Order matters, and only addresses are compared, so a changed area goes unnoticed here; move
    // is the way to report one.
    if (annotations.size() != m_entries.size())
        return false;
    for (size_t i = 0; i < annotations.size(); ++i)
        if (annotations[i].get() != m_entries[i].address)
            return false;
    return true;
}

void VQAnnotationIndex::reset(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations, const AreaOf& areaOf,
                              bool keepAreas)
{
    // An annotation put on top of the others (as the program adds them) is filed alone.
    if (keepAreas && annotations.size() == m_entries.size() + 1 && annotations.back()) {
        bool prefix = true;
        // The address alone is not enough: a new annotation can be given the address of a
        // destroyed one, so the earlier one must still be alive for its area to be kept.
        for (size_t i = 0; i < m_entries.size() && prefix; ++i)
            prefix = annotations[i].get() == m_entries[i].address && !m_entries[i].annotation.expired();
        if (prefix) {
            const auto& added = annotations.back();
            // Appending shifts no other position, so the existing cells stay valid.
            m_entries.push_back({added.get(), added, areaOf(*added)});
            m_positions.insert(added.get(), int(m_entries.size() - 1));
            file(m_entries.size() - 1);
            return;
        }
    }
    std::vector<Entry> entries;
    entries.reserve(annotations.size());
    for (const auto& annotation : annotations) {
        // A null annotation keeps its place, so that positions match the caller's list, and is
        // never passed to areaOf.
        Entry entry{annotation.get(), annotation, QRectF()};
        const int old = keepAreas ? positionOf(annotation.get()) : -1;
        // A destroyed annotation locks to null, so a newcomer at the same address gets its own
        // area instead of inheriting the old one.
        if (old >= 0 && m_entries[size_t(old)].annotation.lock() == annotation)
            entry.area = m_entries[size_t(old)].area;
        else if (annotation)
            entry.area = areaOf(*annotation);
        entries.push_back(std::move(entry));
    }
    // Replaced only now, since the loop above still looks up areas in the old entries.
    m_entries = std::move(entries);
    m_positions.clear();
    m_cells.clear();
    m_wide.clear();
    m_positions.reserve(qsizetype(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_positions.insert(m_entries[i].address, int(i));
        file(i);
    }
}

void VQAnnotationIndex::move(size_t position, const QRectF& area)
{
    if (position >= m_entries.size() || m_entries[position].area == area)
        return;
    // Has to run before the new area is stored: unfile works out the cells from the stored area,
    // and would otherwise leave the position behind in the old ones.
    unfile(position);
    m_entries[position].area = area;
    file(position);
}

void VQAnnotationIndex::file(size_t position)
{
    const Cells cells = cellsOf(m_entries[position].area);
    // This test must stay the same as in unfile, or a position would be sought in the wrong place.
    // A 640 by 640 area at the origin spans cells 0 to 10 each way, 121 in all, and goes to
    // m_wide.
    if (cells.count() <= 0 || cells.count() > kMostCells) {
        m_wide.push_back(position);
        return;
    }
    for (int row = cells.top; row <= cells.bottom; ++row)
        for (int column = cells.left; column <= cells.right; ++column)
            m_cells[keyOf(column, row)].push_back(position);
}

void VQAnnotationIndex::unfile(size_t position)
{
    auto drop = [position](std::vector<size_t>& places) {
        places.erase(std::remove(places.begin(), places.end(), position), places.end());
    };
    const Cells cells = cellsOf(m_entries[position].area);
    if (cells.count() <= 0 || cells.count() > kMostCells) {
        drop(m_wide);
        return;
    }
    for (int row = cells.top; row <= cells.bottom; ++row) {
        for (int column = cells.left; column <= cells.right; ++column) {
            const auto it = m_cells.find(keyOf(column, row));
            if (it == m_cells.end())
                continue;
            drop(*it);
            // Empty cells are removed so that the size of m_cells, which meeting uses to choose
            // its method, counts occupied cells only.
            if (it->empty())
                m_cells.erase(it);
        }
    }
}

std::vector<size_t> VQAnnotationIndex::meeting(const QRectF& area) const
{
    // An area that cannot be read meets everything; so does an annotation's.
    auto meets = [&](size_t position) {
        const QRectF& own = m_entries[position].area;
        return !isUsable(area) || !isUsable(own) || own.intersects(area);
    };
    std::vector<size_t> found;
    const Cells cells = cellsOf(area);
    // An unusable area comes this way too, and then meets accepts every entry.
    if (cells.count() <= 0 || cells.count() > qint64(m_cells.size())) {
        // Reading every cell would cost more than reading every annotation.
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (meets(i))
                found.push_back(i);
        return found;
    }
    for (int row = cells.top; row <= cells.bottom; ++row) {
        for (int column = cells.left; column <= cells.right; ++column) {
            const auto it = m_cells.constFind(keyOf(column, row));
            if (it != m_cells.constEnd())
                found.insert(found.end(), it->begin(), it->end());
        }
    }
    // These entries are in no cell, so the loop above cannot have found them.
    found.insert(found.end(), m_wide.begin(), m_wide.end());
    // An annotation over several cells was gathered once from each; sorting brings the repeats
    // together for unique and gives list order, as the other branch does.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // Sharing a cell is not yet meeting: spans of 0 to 10 and 40 to 60 both lie in cell 0 without
    // overlapping.
    found.erase(std::remove_if(found.begin(), found.end(), [&](size_t i) { return !meets(i); }), found.end());
    return found;
}
