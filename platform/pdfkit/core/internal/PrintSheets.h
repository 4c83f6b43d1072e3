#pragma once

#include "pdfkit/core/PDFPrintCopy.h"
#include "pdfkit/core/internal/Mu.h"

#include <atomic>
#include <functional>
#include <vector>

// Pages laid on sheets of paper as a new PDF file, from the pages' own drawing: text stays
// text, paths stay paths and images keep their own encoding, so a print of a long book is about
// the book's size and every reader can still find its words.
namespace zvmu {

// A new document with one sheet for each entry of `pages` (indexes into src, repeats allowed),
// in that order. Each page's box is fitted into the printable area, centred and, with
// autoRotate, turned a quarter when its shape and the sheet's differ; the page's own /Rotate is
// kept. With `withAnnotations`, every annotation and form field that has an appearance is drawn
// into the sheet's content, whatever its flags say (a popup excepted), so every reader shows it
// and nothing on the sheet can be edited or hidden; without, the sheet has the page's content
// alone. The caller holds src's lock. `progress` hears after each sheet; `cancel` is checked
// before each. Null on failure with the reason in the MuError, or when cancelled (*cancel set).
pdf_document* layPagesOnSheets(fz_context* ctx, DocCore* src, const std::vector<int>& pages,
                               const PDFSheetLayout& layout, bool withAnnotations, const std::atomic<bool>* cancel,
                               const std::function<void(int done)>& progress, MuError* e);

} // namespace zvmu
