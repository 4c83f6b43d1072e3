#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// MuPDF's garbage collection on writing marks the objects in use by recursing once per level of
// nesting and once per reference it follows, so a long chain of objects (an outline of 200,000
// items linked by /Next) needs a stack frame per link. These tell whether that fits.

// How deep the marking recursion goes from the trailer, visiting containers in the order MuPDF
// does and each object once; -1 when the document cannot be walked. The caller holds the
// document's lock.
int collectionDepth(fz_context* ctx, pdf_document* doc);

// Whether the marking of `doc` fits in what is left of the calling thread's stack, with room to
// spare. The caller holds the document's lock.
bool collectionFitsStack(fz_context* ctx, pdf_document* doc);

} // namespace zvmu
