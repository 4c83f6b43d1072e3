#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <memory>
#include <vector>

class PDFPage;

namespace zvmu {

// Makes anew, in a row, the references `pages` (those of them still backed by `core`) and the
// /Kids arrays of the page-tree nodes among the document's changes reach the pages through, and
// lets the old ones go; answers how many pages it reached. For the moment right after a save let
// go of many objects made since opening (a paste), on the thread that saved, which holds neither
// the document's lock nor a page's.
int renewPageReferences(DocCore* core, const std::vector<std::weak_ptr<PDFPage>>& pages);
// Whether the /Kids of the node above the page `reference` stands for list it by that very
// reference object (tests). Under the document's lock.
bool listedByItsReference(fz_context* ctx, pdf_obj* reference);

} // namespace zvmu
