#pragma once

#include <QString>

#include <memory>

class PDFPage;
class PDFSelection;

// Small questions the views and annotations ask of text selections: which pages they hold
// characters on.
namespace YExtensions {

// The page when the selection covers at least one character on it, else null.
std::shared_ptr<PDFPage> safePage(const PDFSelection& selection, const std::shared_ptr<PDFPage>& page);
// safePage of the first (last) of the selection's pages; null without pages. Only that one page
// is looked at.
std::shared_ptr<PDFPage> safeFirstPage(const PDFSelection& selection);
std::shared_ptr<PDFPage> safeLastPage(const PDFSelection& selection);
// Whether there is a text selection to act on: its first page holds a character of it.
bool hasCharacters(const PDFSelection& selection);
// The first character of the selection on the page, and the end of its last range there; -1
// when it has none there.
int safeIndexOfFirstCharacterOnPage(const PDFSelection& selection, const PDFPage* page);
int safeIndexOfLastCharacterOnPage(const PDFSelection& selection, const PDFPage* page);
// The label of safeFirstPage; null without one.
QString firstPageLabel(const PDFSelection& selection);

} // namespace YExtensions
