#include "pdfkit/core/internal/TextPage.h"
#include "pdfkit/core/internal/Mu.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvmu {

namespace {

QRectF boundsOf(const QPointF q[4])
{
    qreal x0 = q[0].x(), x1 = q[0].x(), y0 = q[0].y(), y1 = q[0].y();
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, q[i].x());
        x1 = std::max(x1, q[i].x());
        y0 = std::min(y0, q[i].y());
        y1 = std::max(y1, q[i].y());
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

qreal distanceTo(const QRectF& r, QPointF p)
{
    const qreal dx = std::max({r.x() - p.x(), 0.0, p.x() - (r.x() + r.width())});
    const qreal dy = std::max({r.y() - p.y(), 0.0, p.y() - (r.y() + r.height())});
    return std::hypot(dx, dy);
}

bool isWordChar(char32_t c)
{
    if (c == '\'' || c == '_' || c == 0x2019)
        return true;
    return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Mark_NonSpacing;
}

} // namespace

TextPage TextPage::fromStext(fz_stext_page* page, const QTransform& muToPage)
{
    TextPage t;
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
            if (!line->first_char)
                continue;
            addSeparator();
            TextLine tl;
            tl.first = int(t.m_chars.size());
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                TextChar c;
                c.code = char32_t(ch->c > 0 && ch->c <= 0x10FFFF ? ch->c : 0xFFFD);
                c.quad[0] = muToPage.map(QPointF(ch->quad.ll.x, ch->quad.ll.y));
                c.quad[1] = muToPage.map(QPointF(ch->quad.lr.x, ch->quad.lr.y));
                c.quad[2] = muToPage.map(QPointF(ch->quad.ur.x, ch->quad.ur.y));
                c.quad[3] = muToPage.map(QPointF(ch->quad.ul.x, ch->quad.ul.y));
                c.bounds = boundsOf(c.quad);
                c.line = int(t.m_lines.size());
                tl.bounds = tl.bounds.isNull() ? c.bounds : tl.bounds.united(c.bounds);
                t.m_chars.push_back(c);
            }
            tl.end = int(t.m_chars.size());
            t.m_lines.push_back(tl);
        }
    }
    t.m_utf16Start.reserve(t.m_chars.size());
    for (size_t i = 0; i < t.m_chars.size(); ++i) {
        t.m_utf16Start.push_back(int(t.m_text.size()));
        const char32_t code = t.m_chars[i].code;
        if (QChar::requiresSurrogates(code)) {
            t.m_text.append(QChar(QChar::highSurrogate(code)));
            t.m_text.append(QChar(QChar::lowSurrogate(code)));
            t.m_charOfUnit.push_back(int(i));
        } else {
            t.m_text.append(QChar(char16_t(code)));
        }
        t.m_charOfUnit.push_back(int(i));
    }
    t.m_searchText = t.m_text;
    t.m_searchText.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

int TextPage::indexAt(QPointF p) const
{
    for (size_t i = 0; i < m_chars.size(); ++i) {
        const TextChar& c = m_chars[i];
        if (!c.synthetic && c.bounds.contains(p))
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
    const TextLine& line = m_lines[size_t(bestLine)];
    int bestChar = line.first;
    best = std::numeric_limits<qreal>::max();
    for (int i = line.first; i < line.end; ++i) {
        const qreal d = distanceTo(m_chars[size_t(i)].bounds, p);
        if (d < best) {
            best = d;
            bestChar = i;
        }
    }
    const TextChar& c = m_chars[size_t(bestChar)];
    const QPointF centre = c.bounds.center();
    const QPointF dir = c.quad[1] - c.quad[0];
    const qreal along = (p.x() - centre.x()) * dir.x() + (p.y() - centre.y()) * dir.y();
    return along > 0 ? bestChar + 1 : bestChar;
}

int TextPage::lineOf(int charIndex) const
{
    if (charIndex < 0 || charIndex >= count())
        return -1;
    return m_chars[size_t(charIndex)].line;
}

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
    const int end = std::clamp(location + length, first, count());
    if (first == end)
        return QString();
    const int u0 = m_utf16Start[size_t(first)];
    const int u1 = end < count() ? m_utf16Start[size_t(end)] : int(m_text.size());
    return m_text.mid(u0, u1 - u0);
}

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

QRectF TextPage::boundsFor(int location, int length) const
{
    QRectF r;
    for (auto [a, b] : lineRangesFor(location, length))
        for (int i = a; i < b; ++i)
            r = r.isNull() ? m_chars[size_t(i)].bounds : r.united(m_chars[size_t(i)].bounds);
    return r;
}

std::vector<QPolygonF> TextPage::quadsFor(int location, int length) const
{
    std::vector<QPolygonF> out;
    for (auto [a, b] : lineRangesFor(location, length)) {
        const TextChar& f = m_chars[size_t(a)];
        const TextChar& l = m_chars[size_t(b - 1)];
        // Upright text (the common case) gets the union of the characters' boxes, so glyphs
        // of different heights on one line still give one even quad.
        const bool upright = std::abs(f.quad[1].y() - f.quad[0].y()) < 1e-3 && f.quad[1].x() > f.quad[0].x();
        if (upright) {
            QRectF r;
            for (int i = a; i < b; ++i)
                r = r.isNull() ? m_chars[size_t(i)].bounds : r.united(m_chars[size_t(i)].bounds);
            const qreal x0 = r.x(), x1 = r.x() + r.width(), y0 = r.y(), y1 = r.y() + r.height();
            out.push_back(QPolygonF({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)}));
        } else {
            out.push_back(QPolygonF({f.quad[0], l.quad[1], l.quad[2], f.quad[3]}));
        }
    }
    return out;
}

std::vector<std::pair<int, int>> TextPage::find(const QString& needle) const
{
    std::vector<std::pair<int, int>> out;
    QString n = needle;
    n.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (n.isEmpty())
        return out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = m_searchText.indexOf(n, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype endUnit = at + n.size();
        const int first = m_charOfUnit[size_t(at)];
        const int end = m_charOfUnit[size_t(endUnit - 1)] + 1;
        out.emplace_back(first, end);
        from = endUnit;
    }
    return out;
}

} // namespace zvmu
