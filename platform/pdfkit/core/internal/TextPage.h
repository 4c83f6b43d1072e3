#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "pdfkit/core/internal/Affine.h"
#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// A page's text as the selection and search code need it: characters in reading order with
// their boxes in page space, grouped into lines. Lines are separated by a synthetic "\n"
// character that has no box. Immutable once built; shared between threads.
// Kept small: a page of dense text holds thousands of these, and a search keeps those of every
// page it finds matches on.
struct TextChar {
    float q[8] = {0}; // quad: lower-left, lower-right, upper-right, upper-left (page space)
    float b[4] = {0}; // bounds x0, y0, x1, y1 (page space, y up)
    char32_t code = 0;
    int line = -1;
    bool synthetic = false;

    QPointF quad(int i) const { return QPointF(q[2 * i], q[2 * i + 1]); }
    QRectF bounds() const { return QRectF(b[0], b[1], b[2] - b[0], b[3] - b[1]); }
};

// What a search needs of a page: its text with line breaks as spaces, and where each UTF-16
// unit's character is. Much smaller than the geometry; packed, the document keeps it for repeated
// searches (PackedSearchTexts).
struct SearchText {
    QString text;
    std::vector<int> charOfUnit; // empty when every character is one UTF-16 unit

    // The search text of `text` (line breaks as spaces), where each character is a Unicode
    // scalar value: one unit, or a pair of surrogates.
    static SearchText fromText(QString text);

    std::vector<std::pair<int, int>> find(const QString& needle) const;
};

struct TextLine {
    int first = 0; // first character
    int end = 0;   // one past the last real character (the separator is not included)
    QRectF bounds;
};

class TextPage {
public:
    static TextPage fromStext(fz_stext_page* page, const Affine& muToPage);

    // False when the page's text could not be read at all.
    bool isValid() const { return m_valid; }
    int count() const { return int(m_chars.size()); }
    const TextChar& at(int i) const { return m_chars[size_t(i)]; }
    const std::vector<TextLine>& lines() const { return m_lines; }
    const QString& text() const { return m_text; }

    // The character whose box holds `p`, or -1.
    int indexAt(QPointF p) const;
    // Caret position for `p`: the character boundary (0...count) nearest to the point in
    // reading order, as a drag selection needs it.
    int caretAt(QPointF p) const;
    int lineOf(int charIndex) const;
    // Word containing charIndex: [first, end).
    std::pair<int, int> wordAt(int charIndex) const;

    QString stringFor(int location, int length) const;
    QRectF boundsFor(int location, int length) const;
    // One quadrilateral per line part of the range.
    std::vector<std::array<QPointF, 4>> quadsFor(int location, int length) const;
    // Per line part: [first, end) ranges.
    std::vector<std::pair<int, int>> lineRangesFor(int location, int length) const;

    // Case-insensitive matches of `needle` as [first, end) character ranges. Line breaks
    // match spaces.
    std::vector<std::pair<int, int>> find(const QString& needle) const { return m_search->find(needle); }
    const std::shared_ptr<const SearchText>& searchText() const { return m_search; }

private:
    bool m_valid = false;
    std::vector<TextChar> m_chars;
    std::vector<TextLine> m_lines;
    QString m_text;                // one or two UTF-16 units per character
    std::vector<int> m_utf16Start; // per character, its first UTF-16 unit in m_text
    std::shared_ptr<const SearchText> m_search = std::make_shared<const SearchText>();
};

} // namespace zvmu
