#pragma once

#include <QString>

#include <memory>

class PDFPage;
class PDFSelection;

// What a search result row shows of its match: the match with some of the words around it on
// its own page, and where in that text the match itself lies.
struct PDFSearchSnippet {
    // About this many characters of context are taken on each side of the match; whole words
    // only, so a side may hold a little more (a long word) or less.
    static constexpr int contextLength = 50;

    QString text;
    // The match inside `text`; keywordStart is -1 when the match is not in the text.
    qsizetype keywordStart = -1;
    qsizetype keywordLength = 0;

    bool hasKeyword() const { return keywordStart >= 0 && keywordLength > 0; }
    QString before() const { return hasKeyword() ? text.left(keywordStart) : QString(); }
    QString after() const { return hasKeyword() ? text.mid(keywordStart + keywordLength) : QString(); }

    // The pages around a match's page, where the other half of a word broken at its start or end
    // lies. Main thread: the document makes its page objects there.
    struct Neighbours {
        std::shared_ptr<PDFPage> previous;
        std::shared_ptr<PDFPage> next;
    };
    static Neighbours neighboursOf(const PDFSelection& match);

    // The snippet of a match found in a document, from the text of the match's page alone, but
    // for a word hyphenated across a page break, made whole from the neighbouring page as one
    // across a line end is. Reads the pages' text: safe from any thread, and slow the first time
    // a page is read.
    static PDFSearchSnippet ofMatch(const PDFSelection& match, const Neighbours& neighbours = {});

    // The snippet of a match from the page's text just before it and just after it. A side that
    // was cut out of longer text (`beforeIsCut`, `afterIsCut`) may begin or end inside a word:
    // that part word is left out, as is context beyond about `contextLength` characters, so the
    // snippet starts and ends between words. White space (line ends too) shows as one blank; a
    // word hyphenated across a line end shows whole.
    static PDFSearchSnippet fromParts(QString before, QString keyword, QString after, bool beforeIsCut,
                                      bool afterIsCut);
};
