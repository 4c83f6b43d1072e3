#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <vector>

namespace zvmu {

// What a save may leave out: the live document keeps objects nothing refers to any more (an
// annotation's earlier appearances, an annotation or page taken out but kept for undo), and only
// what the document reaches from its trailer belongs in the file. The caller holds the document's
// lock.

// Marks in `reached` (indexed by object number) the objects the document reaches from its trailer
// and from the objects changed since it was read, following references through changed and new
// objects only: objects of the file that nobody changed refer only to the file's objects, so every
// new object the document reaches is marked, and so is every object of the file that the trailer,
// a changed object or a reached new one refers to. False where the document cannot be walked (then
// nothing can be left out).
bool reachFromTrailer(fz_context* ctx, pdf_document* doc, std::vector<char>* reached);

// The objects made since the document was read that are in use but not in `reached`. (The file's
// own objects are left alone: an update that frees them upsets other readers.)
std::vector<int> unreachedNewObjects(pdf_document* doc, const std::vector<char>& reached);

// Pushes the object numbers `obj` refers to, through its direct arrays and dictionaries. Only
// direct objects are looked into, so nothing here resolves a reference (or throws).
void pushReferences(fz_context* ctx, pdf_obj* obj, std::vector<int>* numbers);

// Whether the file the document was read from holds object `num` (in use there).
bool isInReadFile(pdf_document* doc, int num);

} // namespace zvmu
