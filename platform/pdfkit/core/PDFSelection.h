#pragma once

#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// QPolygonF comes with this header where the program uses QtGui.
#ifdef QT_GUI_LIB
#include <QPolygonF>
#endif
class QPolygonF;

class PDFDocument;
class PDFPage;

// A run of characters on one page: indices into the page's character list (PDFPage's
// numberOfCharacters / characterBoundsAtIndex).
struct PDFTextRange {
    std::shared_ptr<PDFPage> page;
    int location = 0;
    int length = 0;
    int end() const { return location + length; }
};

// A text selection: character ranges over one or more pages of a document, in page order.
// A value type: copies are independent (extending a copy leaves the original alone).
class PDFSelection {
public:
    PDFSelection() = default;
    explicit PDFSelection(const std::shared_ptr<PDFDocument>& document);
    PDFSelection(const std::shared_ptr<PDFPage>& page, int location, int length);

    std::shared_ptr<PDFDocument> document() const { return m_document.lock(); }

    // True when the selection covers no character at all.
    bool isEmpty() const;
    bool hasCharacters() const { return !isEmpty(); }

    // Pages the selection touches, in document order.
    std::vector<std::shared_ptr<PDFPage>> pages() const;

    // The selected text; lines are separated by "\n". Empty for an empty selection.
    QString string() const;

    // Bounds of the selected characters on `page` in page space; an empty rectangle when the
    // selection has nothing there.
    QRectF boundsForPage(const PDFPage* page) const;

    // One selection per text line, in reading order.
    std::vector<PDFSelection> selectionsByLine() const;

    // One quadrilateral per line part on `page` (page space; points in the order
    // lower-left, lower-right, upper-right, upper-left of the text's own orientation).
    std::vector<QPolygonF> quadsForPage(const PDFPage* page) const;
    // The same as four points each, without QtGui.
    std::vector<std::array<QPointF, 4>> quadPointsForPage(const PDFPage* page) const;

    // Ranges, merged and in page order.
    const std::vector<PDFTextRange>& ranges() const { return m_ranges; }
    int numberOfTextRangesOnPage(const PDFPage* page) const;
    // Range `index` of the ranges on `page`; {location -1, length 0} when there is none.
    PDFTextRange rangeAtIndex(int index, const PDFPage* page) const;

    void addSelection(const PDFSelection& other);

    // Grows (positive n) or shrinks (negative n) the selection by n characters at its start
    // or end, crossing line and page boundaries. Never goes past the document's first or last
    // character; never shrinks below one character.
    void extendSelectionAtStart(int n);
    void extendSelectionAtEnd(int n);

    bool operator==(const PDFSelection& other) const;

private:
    friend class PDFDocument;
    friend class PDFPage;
    void addRange(const PDFTextRange& range);
    void normalise();

    std::weak_ptr<PDFDocument> m_document;
    std::vector<PDFTextRange> m_ranges;
};

Q_DECLARE_METATYPE(PDFSelection)
