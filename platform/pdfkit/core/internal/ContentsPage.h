#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// Page `index` as MuPDF's loader makes it for drawing or reading its contents, without its links
// and annotations. The loader resolves the destination of every link on the page, and without the
// page maps each one walks the page tree: on a long manual that cost more than recording the
// page. Throws as MuPDF does, so only inside fz_try; drop with fz_drop_page.
pdf_page* loadContentsPage(fz_context* ctx, pdf_document* doc, int index);
// The same for the page object `obj` (borrowed), standing at `index`: without a walk of the page
// tree to find it, which in a tree of one level reads every page before it.
pdf_page* loadContentsPageOf(fz_context* ctx, pdf_document* doc, pdf_obj* obj, int index);

// Page `index` with nothing of it loaded but its dictionary: bounds as MuPDF's, empty annotation
// lists. `drop` frees the dictionary and whatever the caller hangs on the page. Throws as MuPDF
// does, so only inside fz_try.
pdf_page* newBarePage(fz_context* ctx, pdf_document* doc, int index, void (*drop)(fz_context*, fz_page*));
// The same for the page object `obj` at `index`, whose reference the page takes over (also when
// this throws).
pdf_page* newBarePageOf(fz_context* ctx, pdf_document* doc, pdf_obj* obj, int index,
                        void (*drop)(fz_context*, fz_page*));

} // namespace zvmu
