#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// Page `index` as MuPDF's loader makes it for editing one annotation, holding only `annot` (or no
// annotation, to create one on it). MuPDF's loader builds every annotation of the page and brings
// each one's appearance up to date, so writing one annotation on a page of thousands cost as much
// as loading them all. Throws as MuPDF does, so only inside fz_try; drop with fz_drop_page.
pdf_page* loadAnnotPage(fz_context* ctx, pdf_document* doc, int index, pdf_obj* annot);

// Page `index` holding only the annotations whose /Rect meets `area` (MuPDF's page space), in
// the page's order, and those whose /Rect cannot be read: what redrawing that part of the page
// needs, without building the page's other annotations. The same terms as loadAnnotPage.
pdf_page* loadAnnotPageIn(fz_context* ctx, pdf_document* doc, int index, fz_rect area);

} // namespace zvmu
