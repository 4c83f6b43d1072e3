#pragma once

#include <QString>

class PDFSelection;

// What a search result row shows of its match: the match with some of the text around it, and
// where in that text the match itself lies.
struct PDFSearchSnippet {
    // Characters of context taken on each side of the match.
    static constexpr int contextLength = 50;

    QString text;
    // The match inside `text`; keywordStart is -1 when the match is not in the text.
    qsizetype keywordStart = -1;
    qsizetype keywordLength = 0;

    bool hasKeyword() const { return keywordStart >= 0 && keywordLength > 0; }

    // The snippet of a match found in a document: the match grown by the context on both sides
    // (across lines, never past the document's ends), its trailing blanks and line breaks gone.
    static PDFSearchSnippet ofMatch(const PDFSelection& match);

    // The snippet from the texts of the match itself, of the match grown at its start only, and
    // of the match grown on both sides. The marked keyword is the match's own place, not an
    // earlier occurrence of the same word in the context before it.
    static PDFSearchSnippet fromTexts(const QString& keyword, const QString& leadingText, const QString& wholeText);
};
