#pragma once

#include <cstddef>

namespace zvimage {

// Memory for the pixels of a page image, uninitialised. Large blocks (a whole page, a print band)
// live in memory of their own, 2 MiB aligned and offered to the kernel for transparent huge
// pages: first touching 8 MiB of fresh memory page by page costs some 2,000 page faults, which
// under a hypervisor take longer than drawing the page. Small ones (the view's tiles) come from
// the heap, where freed tiles are reused without faults.
struct PixelMemory {
    void* start = nullptr;        // null when there is no memory for it
    std::size_t mappedLength = 0; // 0 for a block from the heap
};

// The size from which images get memory of their own.
inline constexpr std::size_t kOwnMappingBytes = std::size_t(2) << 20;

PixelMemory allocatePixels(std::size_t bytes);
// Any thread; the last blocks given back are kept for the next image of about their size.
void releasePixels(const PixelMemory& memory);

} // namespace zvimage
