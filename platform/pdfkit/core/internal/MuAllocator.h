#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// The allocator MuPDF's contexts use: the C library's, except that blocks of 2 MiB and more (a
// long file's cross-reference table, large buffers and decoded images) get memory of their own,
// offered for huge pages. MuPDF clears most of what it allocates, and clearing a few MiB of fresh
// memory page by page was a sixth of opening a 2,400-page file and drawing its first page.
// Sanitized builds keep the C library's alone, so that every block stays checked.
fz_alloc_context* allocator();

} // namespace zvmu
