#include "sidebar/PDFSearchSnippet.h"

#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Files whose spaces have no text give the replacement character for them: it parts words too.
bool partsWords(QChar c)
{
    return c.isSpace() || c == QChar::ReplacementCharacter;
}

QString oneBlankForEachRun(const QString& text)
{
    static const QRegularExpression runs(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(runs, QStringLiteral(" "));
    return out;
}

// The context before a match: whole words, about `length` characters of them. `cut` says the
// text began inside the page's text, so its first word may be a part word.
QString leadingWords(const QString& text, bool cut, int length)
{
    if (!cut && text.size() <= length)
        return text;
    auto startsWord = [&](qsizetype at) { return at == 0 ? !cut : partsWords(text.at(at - 1)); };
    const qsizetype from = std::max<qsizetype>(0, text.size() - length);
    for (qsizetype at = from; at < text.size(); ++at)
        if (startsWord(at))
            return text.mid(at);
    if (text.isEmpty() || partsWords(text.back()))
        return QString();
    // The word the match begins in started before the last `length` characters: it is shown
    // whole when it starts in the text given.
    for (qsizetype at = from - 1; at >= 0; --at)
        if (startsWord(at))
            return text.mid(at);
    return text;
}

// The context after a match: whole words, about `length` characters of them. `cut` says the
// text ends inside the page's text, so its last word may be a part word.
QString trailingWords(const QString& text, bool cut, int length)
{
    if (!cut && text.size() <= length)
        return text;
    auto endsWord = [&](qsizetype at) { return at == text.size() ? !cut : partsWords(text.at(at)); };
    for (qsizetype at = std::min<qsizetype>(text.size(), length); at > 0; --at)
        if (endsWord(at))
            return text.left(at);
    if (text.isEmpty() || partsWords(text.front()))
        return QString();
    // The word the match ends in runs on past `length`: it is shown whole when it ends in the
    // text given.
    for (qsizetype at = length; at < text.size(); ++at)
        if (endsWord(at))
            return text.left(at);
    return text;
}

} // namespace

PDFSearchSnippet PDFSearchSnippet::fromParts(const QString& before, const QString& keyword, const QString& after,
                                             bool beforeIsCut, bool afterIsCut)
{
    PDFSearchSnippet snippet;
    const QString match = oneBlankForEachRun(keyword);
    if (match.trimmed().isEmpty())
        return snippet;
    QString leading = leadingWords(oneBlankForEachRun(before), beforeIsCut, contextLength);
    QString trailing = trailingWords(oneBlankForEachRun(after), afterIsCut, contextLength);
    // The blanks at either end of the snippet go; a match's own blanks at its ends count as
    // context.
    while (!leading.isEmpty() && leading.front().isSpace())
        leading.remove(0, 1);
    qsizetype start = leading.size();
    qsizetype length = match.size();
    QString text = leading + match + trailing;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (leading.isEmpty()) {
        while (length > 0 && text.at(start).isSpace()) {
            text.remove(start, 1);
            --length;
        }
    }
    snippet.text = text;
    length = std::min(length, text.size() - start);
    while (length > 0 && text.at(start + length - 1).isSpace())
        --length;
    if (length > 0) {
        snippet.keywordStart = start;
        snippet.keywordLength = length;
    }
    return snippet;
}

PDFSearchSnippet PDFSearchSnippet::ofMatch(const PDFSelection& match)
{
    const auto pages = match.pages();
    if (pages.empty() || match.ranges().empty())
        return {};
    const PDFTextRange& range = match.ranges().front();
    const auto& page = range.page;
    if (!page)
        return {};
    // Twice the context is read on each side: a side is cut at a word boundary within it.
    const int reach = 2 * contextLength;
    const int count = page->numberOfCharacters();
    const int from = std::max(0, range.location - reach);
    const int to = std::min(count, range.end() + reach);
    auto text = [&](int first, int end) {
        return end > first ? PDFSelection(page, first, end - first).string() : QString();
    };
    return fromParts(text(from, range.location), text(range.location, range.end()), text(range.end(), to), from > 0,
                     to < count);
}
