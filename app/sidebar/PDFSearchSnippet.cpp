#include "sidebar/PDFSearchSnippet.h"

#include "pdfkit/core/PDFDocument.h"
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

// A word broken at a line's end ("Con-\ngress") is made one again ("Congress"): left broken,
// its second half would read as a word of its own and could begin a snippet, or its first half
// end one. Before a capital or a digit the hyphen is likely the word's own ("Anglo-Saxon",
// "1990-1995") and stays; a soft hyphen always goes. The match keeps its place in the text.
void joinWordsBrokenAtLineEnds(QString& before, QString& keyword, QString& after)
{
    static const QRegularExpression broken(
        QStringLiteral("(?<=[\\p{L}\\p{N}])([-\\x{00AD}\\x{2010}])[ \\t]*\\n[ \\t]*(?=[\\p{L}\\p{N}])"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString text = before + keyword + after;
    if (!text.contains(QLatin1Char('\n')))
        return;
    qsizetype keywordStart = before.size();
    qsizetype keywordEnd = keywordStart + keyword.size();
    auto removed = [](qsizetype& at, qsizetype from, qsizetype to) {
        if (at >= to)
            at -= to - from;
        else if (at > from)
            at = from;
    };
    QList<QRegularExpressionMatch> matches;
    for (auto it = broken.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    // From the last break to the first, so that the places of those before stay as found.
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        const QChar hyphen = match->captured(1).front();
        const QChar next = text.at(match->capturedEnd(0));
        const bool keepsHyphen = hyphen != QChar(0x00AD) && !next.isLower();
        const qsizetype from = match->capturedStart(0) + (keepsHyphen ? 1 : 0);
        const qsizetype to = match->capturedEnd(0);
        text.remove(from, to - from);
        removed(keywordStart, from, to);
        removed(keywordEnd, from, to);
    }
    before = text.left(keywordStart);
    keyword = text.mid(keywordStart, keywordEnd - keywordStart);
    after = text.mid(keywordEnd);
}

QString trimmedAtEnd(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// Whether the text ends in a word broken by a hyphen (as the joining of joinWordsBrokenAtLineEnds
// finds one), blanks after it aside.
bool endsInBrokenWord(const QString& text)
{
    static const QRegularExpression broken(QStringLiteral("[\\p{L}\\p{N}][-\\x{00AD}\\x{2010}]\\s*$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return broken.match(text).hasMatch();
}

// Whether the text begins with a word, as the second half of a broken one does.
bool startsWithWord(const QString& text)
{
    return !text.isEmpty() && (text.front().isLetter() || text.front().isNumber());
}

QString firstWord(const QString& text)
{
    const QString words = text.trimmed();
    const qsizetype end =
        std::find_if(words.begin(), words.end(), [](QChar c) { return partsWords(c); }) - words.begin();
    return words.left(end);
}

QString lastWord(const QString& text)
{
    const QString words = text.trimmed();
    qsizetype start = words.size();
    while (start > 0 && !partsWords(words.at(start - 1)))
        --start;
    return words.mid(start);
}

} // namespace

PDFSearchSnippet PDFSearchSnippet::fromParts(QString before, QString keyword, QString after, bool beforeIsCut,
                                             bool afterIsCut)
{
    PDFSearchSnippet snippet;
    joinWordsBrokenAtLineEnds(before, keyword, after);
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

PDFSearchSnippet::Neighbours PDFSearchSnippet::neighboursOf(const PDFSelection& match)
{
    const auto& page = match.ranges().empty() ? nullptr : match.ranges().front().page;
    const auto document = page ? page->document() : nullptr;
    if (!document)
        return {};
    const int index = page->pageIndex();
    return {index > 0 ? document->pageAtIndex(index - 1) : nullptr,
            index >= 0 && index + 1 < document->pageCount() ? document->pageAtIndex(index + 1) : nullptr};
}

PDFSearchSnippet PDFSearchSnippet::ofMatch(const PDFSelection& match, const Neighbours& neighbours)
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
    auto text = [](const std::shared_ptr<PDFPage>& on, int first, int end) {
        return end > first ? PDFSelection(on, first, end - first).string() : QString();
    };
    QString before = text(page, from, range.location);
    QString after = text(page, range.end(), to);
    bool beforeIsCut = from > 0;
    bool afterIsCut = to < count;
    // A snippet holds the words of its own page, but a word hyphenated across the page break is
    // made whole with its other half, as across a line end: the neighbouring page's first (or
    // last) word comes in after a line end, for the joining to find.
    const QString keyword = text(page, range.location, range.end());
    if (!afterIsCut && neighbours.next && endsInBrokenWord(keyword + after))
        if (const QString half =
                firstWord(text(neighbours.next, 0, std::min(neighbours.next->numberOfCharacters(), reach)));
            !half.isEmpty())
            after = trimmedAtEnd(after) + QLatin1Char('\n') + half;
    if (!beforeIsCut && neighbours.previous && startsWithWord(before + keyword)) {
        const int end = neighbours.previous->numberOfCharacters();
        const QString tail = trimmedAtEnd(text(neighbours.previous, std::max(0, end - reach), end));
        if (endsInBrokenWord(tail))
            before = lastWord(tail) + QLatin1Char('\n') + before;
    }
    return fromParts(before, keyword, after, beforeIsCut, afterIsCut);
}
