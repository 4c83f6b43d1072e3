#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <vector>

namespace zvmu {

// What a save may leave out: the live document keeps objects nothing refers to any more (an
// annotation's earlier appearances, an annotation or page taken out but kept for undo), and only
// what the document reaches from its trailer belongs in the file. The caller holds the document's
// lock.

// Marks in `reached` (indexed by object number) every object the document reaches from its
// trailer, following every reference. False where the document cannot be walked (then nothing can
// be left out).
bool reachFromTrailer(fz_context* ctx, pdf_document* doc, std::vector<char>* reached);

// The objects made since the document was read that are in use but not in `reached`. (The file's
// own objects are left alone: an update that frees them upsets other readers.)
std::vector<int> unreachedNewObjects(pdf_document* doc, const std::vector<char>& reached);

// Whether the file the document was read from holds object `num` (in use there).
bool isInReadFile(pdf_document* doc, int num);

} // namespace zvmu
