/*
 * Flattens MuPDF's blocks and lines into one array of characters in page space, with lines as
 * index ranges over it and a UTF-16 string beside it, then answers hit tests, selections and
 * searches from these. Positions are character indices throughout: `m_utf16Start` turns one into a
 * place in the string, and `charOfUnit` turns a search hit back into one. `fromStext` fills
 * everything in, and the queries after it only read. A range is clamped to the page and cut into
 * line parts by `lineRangesFor`, on which `boundsFor` and `quadsFor` build.
 */
#include "pdfkit/core/internal/TextPage.h"
#include "pdfkit/core/internal/Mu.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvmu {

namespace {

qreal distanceTo(const QRectF& r, QPointF p)
{
    // On each axis at most one difference is positive, and inside the box's extent none is: for a
    // box from 10 to 20, a point at 25 gives 5 and one at 15 gives 0.
    const qreal dx = std::max({r.x() - p.x(), 0.0, p.x() - (r.x() + r.width())});
    const qreal dy = std::max({r.y() - p.y(), 0.0, p.y() - (r.y() + r.height())});
    return std::hypot(dx, dy);
}

bool isWordChar(char32_t c)
{
    // Both apostrophes count, so that "don't" stays one word whichever way it is typed.
    if (c == '\'' || c == '_' || c == 0x2019)
        return true;
    // A combining accent can be a character of its own, and must not split the word it stands in.
    return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing;
}

} // namespace

// A null page gives an invalid TextPage with no characters, on which the queries still work. The
// characters are counted first, so that the large arrays are allocated once; a line adds at most
// one separator.
TextPage TextPage::fromStext(fz_stext_page* page, const Affine& muToPage)
{
    TextPage t;
    t.m_valid = page != nullptr;
    size_t chars = 0, lines = 0;
    for (fz_stext_block* block = page ? page->first_block : nullptr; block; block = block->next)
        if (block->type == FZ_STEXT_BLOCK_TEXT)
            for (fz_stext_line* line = block->u.t.first_line; line; line = line->next, ++lines)
                for (fz_stext_char* ch = line->first_char; ch; ch = ch->next)
                    ++chars;
    t.m_chars.reserve(chars + lines);
    t.m_lines.reserve(lines);
    t.m_text.reserve(qsizetype(chars + lines));
    std::vector<int> charOfUnit;
    charOfUnit.reserve(chars + lines);
    bool surrogates = false;
    // Affine map, written out: called for every corner of every character.
    const qreal m11 = muToPage.m11, m12 = muToPage.m12, m21 = muToPage.m21, m22 = muToPage.m22, dx = muToPage.dx,
                dy = muToPage.dy;
    auto put = [&](TextChar& c, int i, fz_point p) {
        c.q[2 * i] = float(m11 * p.x + m21 * p.y + dx);
        c.q[2 * i + 1] = float(m12 * p.x + m22 * p.y + dy);
    };
    // Ends the line before, which is already in `m_lines`, hence the index less one. Nothing is
    // added before the first line, so a page's text neither starts nor ends with a separator.
    auto addSeparator = [&t]() {
        if (t.m_chars.empty() || t.m_chars.back().synthetic)
            return;
        TextChar sep;
        sep.code = '\n';
        sep.synthetic = true;
        sep.line = int(t.m_lines.size()) - 1;
        t.m_chars.push_back(sep);
    };
    for (fz_stext_block* block = page ? page->first_block : nullptr; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            // An empty line would give a TextLine without characters, and `caretAt` relies on a
            // line's `first` being one of its own.
            if (!line->first_char)
                continue;
            addSeparator();
            TextLine tl;
            tl.first = int(t.m_chars.size());
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                TextChar c;
                // A surrogate alone is no character: kept as it is, it could pair with the next
                // one and make the page's text one character shorter once written out and read
                // back (the search keeps it as UTF-8).
                const bool scalar = ch->c > 0 && ch->c <= 0x10FFFF && !(ch->c >= 0xD800 && ch->c <= 0xDFFF);
                // The replacement character keeps one entry per MuPDF character, so boxes and text
                // stay in step.
                c.code = char32_t(scalar ? ch->c : 0xFFFD);
                put(c, 0, ch->quad.ll);
                put(c, 1, ch->quad.lr);
                put(c, 2, ch->quad.ur);
                put(c, 3, ch->quad.ul);
                // Rotated text can have any corner outermost, so the box is taken over all four.
                c.b[0] = std::min({c.q[0], c.q[2], c.q[4], c.q[6]});
                c.b[1] = std::min({c.q[1], c.q[3], c.q[5], c.q[7]});
                c.b[2] = std::max({c.q[0], c.q[2], c.q[4], c.q[6]});
                c.b[3] = std::max({c.q[1], c.q[3], c.q[5], c.q[7]});
                c.line = int(t.m_lines.size());
                tl.bounds = tl.bounds.isNull() ? c.bounds() : tl.bounds.united(c.bounds());
                t.m_chars.push_back(c);
            }
            tl.end = int(t.m_chars.size());
            t.m_lines.push_back(tl);
        }
    }
    // Character indices and UTF-16 units part ways after the first surrogate pair: for "a", a
    // character needing a pair, and "b", the starts are 0, 1, 3 and `charOfUnit` is 0, 1, 1, 2.
    t.m_utf16Start.reserve(t.m_chars.size());
    for (size_t i = 0; i < t.m_chars.size(); ++i) {
        t.m_utf16Start.push_back(int(t.m_text.size()));
        const char32_t code = t.m_chars[i].code;
        if (QChar::requiresSurrogates(code)) {
            t.m_text.append(QChar(QChar::highSurrogate(code)));
            t.m_text.append(QChar(QChar::lowSurrogate(code)));
            charOfUnit.push_back(int(i));
            surrogates = true;
        } else {
            t.m_text.append(QChar(char16_t(code)));
        }
        charOfUnit.push_back(int(i));
    }
    auto search = std::make_shared<SearchText>();
    search->text = t.m_text;
    // One unit replaces one unit, so the mapping built above still fits the search text.
    search->text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (surrogates)
        search->charOfUnit = std::move(charOfUnit);
    t.m_search = std::move(search);
    return t;
}

// Rebuilds from the text alone the mapping that `fromStext` makes, leaving it empty where units
// and characters agree.
SearchText SearchText::fromText(QString text)
{
    SearchText search;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    search.text = std::move(text);
    const QString& t = search.text;
    bool surrogates = false;
    for (QChar c : t)
        surrogates = surrogates || c.isSurrogate();
    if (!surrogates)
        return search;
    search.charOfUnit.reserve(size_t(t.size()));
    int character = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        search.charOfUnit.push_back(character);
        // The low half gets the same character as the high one and is stepped over, so the pair
        // counts once.
        if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate())
            search.charOfUnit.push_back(character), ++i;
        ++character;
    }
    return search;
}

// Where boxes overlap, the first character in reading order wins.
int TextPage::indexAt(QPointF p) const
{
    for (size_t i = 0; i < m_chars.size(); ++i) {
        const TextChar& c = m_chars[i];
        if (!c.synthetic && c.bounds().contains(p))
            return int(i);
    }
    return -1;
}

int TextPage::caretAt(QPointF p) const
{
    if (m_lines.empty())
        return 0;
    // The nearest line, then the nearest character on it; the caret goes before or after it
    // by which half of the character the point is in.
    int bestLine = 0;
    qreal best = std::numeric_limits<qreal>::max();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const qreal d = distanceTo(m_lines[i].bounds, p);
        if (d < best) {
            best = d;
            bestLine = int(i);
        }
    }
    // Only this line's characters are compared, so the caret stays between its `first` and its
    // `end`, even for a point far beyond the line.
    const TextLine& line = m_lines[size_t(bestLine)];
    int bestChar = line.first;
    best = std::numeric_limits<qreal>::max();
    for (int i = line.first; i < line.end; ++i) {
        const qreal d = distanceTo(m_chars[size_t(i)].bounds(), p);
        if (d < best) {
            best = d;
            bestChar = i;
        }
    }
    const TextChar& c = m_chars[size_t(bestChar)];
    const QPointF centre = c.bounds().center();
    const QPointF dir = c.quad(1) - c.quad(0);
    // The offset from the centre is projected on the baseline's direction, so rotated text works
    // too. With the centre at x 15 and a baseline of (10, 0), a point at x 17 gives 20 and the
    // caret goes after; the centre itself gives 0, and before.
    const qreal along = (p.x() - centre.x()) * dir.x() + (p.y() - centre.y()) * dir.y();
    return along > 0 ? bestChar + 1 : bestChar;
}

int TextPage::lineOf(int charIndex) const
{
    if (charIndex < 0 || charIndex >= count())
        return -1;
    return m_chars[size_t(charIndex)].line;
}

// An index off the page gives an empty range, and a character that is no word character stands
// alone. In "it's ok", index 2 gives [0, 4) and index 4, the space, gives [4, 5). A word broken
// over two lines is not joined.
std::pair<int, int> TextPage::wordAt(int i) const
{
    if (i < 0 || i >= count())
        return {0, 0};
    if (!isWordChar(m_chars[size_t(i)].code))
        return {i, i + 1};
    const int line = m_chars[size_t(i)].line;
    int first = i, end = i + 1;
    while (first > 0 && m_chars[size_t(first - 1)].line == line && !m_chars[size_t(first - 1)].synthetic
           && isWordChar(m_chars[size_t(first - 1)].code))
        --first;
    while (end < count() && m_chars[size_t(end)].line == line && !m_chars[size_t(end)].synthetic
           && isWordChar(m_chars[size_t(end)].code))
        ++end;
    return {first, end};
}

QString TextPage::stringFor(int location, int length) const
{
    const int first = std::clamp(location, 0, count());
    // The end is reckoned from the location as given: location -2 with length 5 gives [0, 3), not
    // [0, 5). A negative length gives an empty range.
    const int end = std::clamp(location + length, first, count());
    if (first == end)
        return QString();
    const int u0 = m_utf16Start[size_t(first)];
    // `m_utf16Start` has no entry for `count()`, so a range reaching the end takes the text's
    // length.
    const int u1 = end < count() ? m_utf16Start[size_t(end)] : int(m_text.size());
    return m_text.mid(u0, u1 - u0);
}

// Separators belong to no part, and no part is empty, which `quadsFor` needs to find a last
// character. With lines at 0 to 2 and 4 to 5 and a separator at 3, location 1 and length 4 give
// [1, 3) and [4, 5).
std::vector<std::pair<int, int>> TextPage::lineRangesFor(int location, int length) const
{
    std::vector<std::pair<int, int>> out;
    const int first = std::clamp(location, 0, count());
    const int end = std::clamp(location + length, first, count());
    int i = first;
    while (i < end) {
        if (m_chars[size_t(i)].synthetic) {
            ++i;
            continue;
        }
        const int line = m_chars[size_t(i)].line;
        int j = i;
        while (j < end && !m_chars[size_t(j)].synthetic && m_chars[size_t(j)].line == line)
            ++j;
        out.emplace_back(i, j);
        i = j;
    }
    return out;
}

// One box around all the line parts; null where the range holds no real character.
QRectF TextPage::boundsFor(int location, int length) const
{
    QRectF r;
    for (auto [a, b] : lineRangesFor(location, length))
        for (int i = a; i < b; ++i)
            r = r.isNull() ? m_chars[size_t(i)].bounds() : r.united(m_chars[size_t(i)].bounds());
    return r;
}

std::vector<std::array<QPointF, 4>> TextPage::quadsFor(int location, int length) const
{
    std::vector<std::array<QPointF, 4>> out;
    for (auto [a, b] : lineRangesFor(location, length)) {
        const TextChar& f = m_chars[size_t(a)];
        const TextChar& l = m_chars[size_t(b - 1)];
        // Upright text (the common case) gets the union of the characters' boxes, so glyphs
        // of different heights on one line still give one even quad.
        const bool upright = std::abs(f.q[3] - f.q[1]) < 1e-3 && f.q[2] > f.q[0];
        // Judged by the first character's baseline, level and running to the right, so text turned
        // upside down takes the other branch.
        if (upright) {
            QRectF r;
            for (int i = a; i < b; ++i)
                r = r.isNull() ? m_chars[size_t(i)].bounds() : r.united(m_chars[size_t(i)].bounds());
            const qreal x0 = r.x(), x1 = r.x() + r.width(), y0 = r.y(), y1 = r.y() + r.height();
            // With y up, (x0, y0) is the lower left, so the corners come in the same order as a
            // character's quad.
            out.push_back({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)});
        } else {
            // Slanted text would get far too large a box, so the quad runs from the first
            // character's left edge to the last one's right edge.
            out.push_back({f.quad(0), l.quad(1), l.quad(2), f.quad(3)});
        }
    }
    return out;
}

std::vector<std::pair<int, int>> SearchText::find(const QString& needle) const
{
    std::vector<std::pair<int, int>> out;
    QString n = needle;
    n.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // An empty needle would match without moving `from` on, and the loop would not end.
    if (n.isEmpty())
        return out;
    auto charAt = [this](qsizetype unit) { return charOfUnit.empty() ? int(unit) : charOfUnit[size_t(unit)]; };
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(n, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype endUnit = at + n.size();
        // The end comes from the last matched unit, as the unit after it may lie past the text. A
        // pair at units 1 and 2, mapped to character 1, gives [1, 2).
        out.emplace_back(charAt(at), charAt(endUnit - 1) + 1);
        // Matches do not overlap: "aa" in "aaaa" is found at [0, 2) and [2, 4).
        from = endUnit;
    }
    return out;
}

} // namespace zvmu
