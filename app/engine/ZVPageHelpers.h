#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class PDFPage;
class PDFSelection;

// Small questions the views and sidebars ask of pages and text selections.
namespace YExtensions {

// The size of a thumbnail whose longer side is `maxLength` for a page shown `shownSize` large
// (rotation applied), rounded half away from zero.
QSize thumbnailSize(const QSizeF& shownSize, qreal maxLength);

// A thumbnail of the page for `box` whose longer side is `maxLength` points, with every
// annotation the page overlay draws shown too (those are hidden from page renders while the
// overlay has them). Each annotation's own display state is put back afterwards.
QImage thumbnailWithMaxLength(PDFPage& page, qreal maxLength, PDFDisplayBox box);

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
