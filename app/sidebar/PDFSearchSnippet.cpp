#include "sidebar/PDFSearchSnippet.h"

#include "pdfkit/core/PDFSelection.h"

PDFSearchSnippet PDFSearchSnippet::ofMatch(const PDFSelection& match)
{
    const QString keyword = match.string();
    if (keyword.isEmpty())
        return {};
    PDFSelection leading = match;
    leading.extendSelectionAtStart(contextLength);
    PDFSelection whole = leading;
    whole.extendSelectionAtEnd(contextLength);
    return fromTexts(keyword, leading.string(), whole.string());
}

PDFSearchSnippet PDFSearchSnippet::fromTexts(const QString& keyword, const QString& leadingText,
                                             const QString& wholeText)
{
    PDFSearchSnippet snippet;
    if (keyword.isEmpty() || wholeText.isEmpty())
        return snippet;
    snippet.text = wholeText;
    qsizetype end = snippet.text.size();
    while (end > 0 && snippet.text.at(end - 1).isSpace())
        --end;
    snippet.text.truncate(end);

    // The text grown at the start ends with the match; the whole text starts with that text.
    qsizetype start = -1;
    if (leadingText.endsWith(keyword)) {
        const qsizetype candidate = leadingText.size() - keyword.size();
        if (QStringView(wholeText).mid(candidate, keyword.size()) == keyword)
            start = candidate;
    }
    if (start < 0)
        start = snippet.text.indexOf(keyword, 0, Qt::CaseInsensitive);
    if (start < 0 || start >= snippet.text.size())
        return snippet;
    snippet.keywordStart = start;
    // A match that ends in blanks keeps only what is left of it.
    snippet.keywordLength = std::min(keyword.size(), snippet.text.size() - start);
    return snippet;
}
