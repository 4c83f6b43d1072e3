#pragma once

#include <cstddef>
#include <mutex>

namespace zvmem {

// Anonymous memory of `length` bytes (a multiple of the page size) starting on a 2 MiB boundary
// and offered to the kernel for transparent huge pages, or null. Where the kernel has no huge
// page to give, it is faulted in page by page as usual, unless `populate` asks for all of it to
// be made present now (in one call, or by writing each page where the kernel has no such call).
// Free it with munmap(memory, length). A length that cannot be mapped with the alignment's slack
// added (near SIZE_MAX) gets null.
//
// Large blocks that are about to be written whole (page images, tables MuPDF clears) gain most:
// first touching fresh memory costs a page fault per 4 KiB, which under a hypervisor comes to
// some 3.5 ms a MiB. When the kernel has no huge pages free (memory fragmented), populating a
// block that will be written whole spares those faults too.
enum class Populate { onFirstTouch, now };
void* mapHugePageAligned(std::size_t length, Populate populate = Populate::onFirstTouch);

inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// One mapping made ready on a worker, every page of it present, for a container about to grow on
// another thread: the growth then only moves the elements over, without waiting for the kernel to
// find and clear fresh memory (under a hypervisor some 2.5 ms a MiB even in huge pages).
class ReadyMapping {
public:
    ReadyMapping() = default;
    ReadyMapping(const ReadyMapping&) = delete;
    ReadyMapping& operator=(const ReadyMapping&) = delete;
    ~ReadyMapping();

    // Maps `length` bytes (whole 4 KiB pages) as mapHugePageAligned() does, with every page
    // present, in place of any mapping kept before (0: none). Any thread.
    void prepare(std::size_t length);
    // The kept mapping, handed over to the caller (who munmaps it), if it is `length` bytes long;
    // null otherwise, the mapping still kept. Any thread.
    void* take(std::size_t length);
    // Lets go of the kept mapping, if any.
    void discard() { prepare(0); }

private:
    std::mutex m_mutex;
    void* m_memory = nullptr;
    std::size_t m_length = 0;
};

// Offers the whole huge pages inside `length` bytes at `data` (memory from malloc, not touched
// yet) to the kernel for transparent huge pages: a large buffer about to be filled whole then
// costs a fault per 2 MiB instead of one per 4 KiB. Memory the kernel has no huge page for, or
// that is touched already, stays as it is.
void offerHugePages(void* data, std::size_t length);

// `bytes` rounded up to whole 4 KiB pages, as mmap and munmap take lengths; 0 when the rounded
// length does not fit in a size_t (rounding would wrap round to a few bytes).
inline constexpr std::size_t wholePages(std::size_t bytes)
{
    constexpr std::size_t kPage = 4096;
    return bytes > std::size_t(-1) - (kPage - 1) ? 0 : (bytes + kPage - 1) & ~(kPage - 1);
}

} // namespace zvmem
