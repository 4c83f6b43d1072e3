#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <vector>

namespace zvmu {

// What a save may leave out: the live document keeps objects nothing refers to any more (an
// annotation's earlier appearances, an annotation or page taken out but kept for undo), and only
// what the document reaches from its trailer belongs in the file. The caller holds the document's
// lock.

// Marks in `reached` (indexed by object number) which of `wanted` the document reaches from its
// trailer, following every reference; the walk ends once all of them are found. False where the
// document cannot be walked (then nothing can be left out).
bool reachFromTrailer(fz_context* ctx, pdf_document* doc, const std::vector<int>& wanted, std::vector<char>* reached);

// The objects in use that the document holds as changed or made since it was read.
std::vector<int> changedObjects(pdf_document* doc);

// Whether the file the document was read from holds object `num` (in use there).
bool isInReadFile(pdf_document* doc, int num);

} // namespace zvmu
