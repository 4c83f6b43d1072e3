#pragma once

#include <QHash>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class PDFAnnotation;

// Where each annotation of a page reaches (page space), found by area: a page may hold thousands
// of annotations, and a repaint of a small part of it draws only those that reach there. The
// annotations are kept in the page's order, known by their place in it; the areas live in a grid
// of square cells, an area too large for a few cells in a list of its own that every search reads.
class VQAnnotationIndex {
public:
    using AreaOf = std::function<QRectF(const PDFAnnotation&)>;

    // Whether the index holds exactly these annotations, in this order.
    bool holds(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations) const;
    // Starts again from these annotations. With `keepAreas`, one the index held before keeps the
    // area it had; the others (all of them without) reach `areaOf(annotation)`.
    void reset(const std::vector<std::shared_ptr<PDFAnnotation>>& annotations, const AreaOf& areaOf, bool keepAreas);
    // The annotation at `position` reaches `area` now.
    void move(size_t position, const QRectF& area);

    size_t size() const { return m_entries.size(); }
    // The place of an annotation in the page's order; -1 when the index does not hold it.
    int positionOf(const PDFAnnotation* annotation) const { return m_positions.value(annotation, -1); }
    // The places of the annotations whose areas meet `area`, in the page's order.
    std::vector<size_t> meeting(const QRectF& area) const;

private:
    struct Entry {
        const PDFAnnotation* address = nullptr;
        std::weak_ptr<PDFAnnotation> annotation; // tells a new annotation at an old address apart
        QRectF area;
    };
    struct Cells {
        int left = 0, top = 0, right = -1, bottom = -1;
        qint64 count() const { return qint64(right - left + 1) * (bottom - top + 1); }
    };
    static Cells cellsOf(const QRectF& area);
    static quint64 keyOf(int column, int row) { return (quint64(quint32(column)) << 32) | quint32(row); }
    void file(size_t position);
    void unfile(size_t position);

    std::vector<Entry> m_entries;
    QHash<const PDFAnnotation*, int> m_positions;
    QHash<quint64, std::vector<size_t>> m_cells;
    std::vector<size_t> m_wide; // places of the annotations whose areas span too many cells
};
