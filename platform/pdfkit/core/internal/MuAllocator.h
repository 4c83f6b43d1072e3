#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <cstddef>

namespace zvmu {

// The allocator MuPDF's contexts use: the C library's, except that blocks of 2 MiB and more (a
// long file's cross-reference table, large buffers and decoded images) get memory of their own,
// offered for huge pages. MuPDF clears most of what it allocates, and clearing a few MiB of fresh
// memory page by page was a sixth of opening a 2,400-page file and drawing its first page.
// Sanitized builds keep the C library's alone, so that every block stays checked.
// Every size it is asked for is checked before any arithmetic: a request no block can meet (a
// damaged file's negative length read as a size) fails, and MuPDF reports it as an error.
fz_alloc_context* allocator();

// Memory of its own for one block, used by allocator() in builds without sanitizers and open to
// tests in every build, sanitized ones included.
namespace ownblock {

// A block starts this far into its mapping, after its length: MuPDF's alignment is kept, and a
// block's address tells it from a heap block at once in all but a few cases, which a register
// settles.
inline constexpr std::size_t kHeader = 64;

// The length of the mapping that holds a block of `size` bytes with its header, in whole pages;
// 0 when the sum would not fit in a size_t (and so could not be mapped).
std::size_t mappingLength(std::size_t size);

// A block of `size` bytes in memory of its own, or null; release() frees it.
void* allocate(std::size_t size);
void release(void* block);

} // namespace ownblock

} // namespace zvmu
