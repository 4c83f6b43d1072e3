#pragma once

#include <QImage>
#include <QSize>

namespace zvimage {

// A 32-bit image of `size`, uninitialised, or null when there is no memory for it.
// Large ones (a whole page, a print band) live in memory of their own, 2 MiB aligned and offered
// to the kernel for transparent huge pages: first touching 8 MiB of fresh memory page by page
// costs some 2,000 page faults, which under a hypervisor take longer than drawing the page.
// Small ones (the view's tiles) come from the heap, where freed tiles are reused without faults.
QImage newImage(QSize size, QImage::Format format);

// The size from which images get memory of their own.
inline constexpr qsizetype kOwnMappingBytes = qsizetype(2) << 20;

} // namespace zvimage
