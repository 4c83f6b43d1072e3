#include "pdfkit/core/internal/MuAllocator.h"
#include "pdfkit/core/internal/HugePages.h"

#include <sys/mman.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace zvmu {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnBlocks = false;
#else
constexpr bool kOwnBlocks = true;
#endif

using ownblock::kHeader;
constexpr std::size_t kLargestBlock = std::size_t(std::numeric_limits<std::ptrdiff_t>::max());
constexpr std::size_t kOwnBlockBytes = zvmem::kHugePageBytes;
constexpr std::size_t kClearedBlockBytes = 16 * sizeof(int);

class OwnBlocks {
public:
    void* allocate(std::size_t size)
    {
        const std::size_t length = ownblock::mappingLength(size);
        if (!length)
            return nullptr;
        auto* mapping = static_cast<unsigned char*>(zvmem::mapHugePageAligned(length));
        if (!mapping)
            return nullptr;
        std::memcpy(mapping, &length, sizeof length);
        void* block = mapping + kHeader;
        std::lock_guard lock(m_mutex);
        m_blocks.insert(block);
        return block;
    }

    bool owns(void* block)
    {
        if ((reinterpret_cast<std::uintptr_t>(block) & (zvmem::kHugePageBytes - 1)) != kHeader)
            return false;
        std::lock_guard lock(m_mutex);
        return m_blocks.count(block) != 0;
    }

    // What the block can hold.
    static std::size_t capacity(void* block) { return length(block) - kHeader; }

    // The block made able to hold `size` bytes, its pages moved over by the kernel rather than
    // copied (a document's table of objects is tens of megabytes, whose copy held a paste's step
    // 10-20 ms); null, with the block as it was, when that cannot be done.
    void* grow(void* block, std::size_t size)
    {
        const std::size_t grownLength = ownblock::mappingLength(size);
        const std::size_t oldLength = length(block);
        if (!grownLength || grownLength <= oldLength)
            return nullptr;
        auto* target = static_cast<unsigned char*>(zvmem::mapHugePageAligned(grownLength));
        if (!target)
            return nullptr;
        // The old pages take the place of the new mapping's first ones; the rest stays fresh.
        unsigned char* old = static_cast<unsigned char*>(block) - kHeader;
        if (::mremap(old, oldLength, oldLength, MREMAP_MAYMOVE | MREMAP_FIXED, target) == MAP_FAILED) {
            ::munmap(target, grownLength);
            return nullptr;
        }
        std::memcpy(target, &grownLength, sizeof grownLength);
        void* grown = target + kHeader;
        std::lock_guard lock(m_mutex);
        m_blocks.erase(block);
        m_blocks.insert(grown);
        return grown;
    }

    void release(void* block)
    {
        {
            std::lock_guard lock(m_mutex);
            m_blocks.erase(block);
        }
        ::munmap(static_cast<unsigned char*>(block) - kHeader, length(block));
    }

private:
    static std::size_t length(void* block)
    {
        std::size_t value = 0;
        std::memcpy(&value, static_cast<unsigned char*>(block) - kHeader, sizeof value);
        return value;
    }

    std::mutex m_mutex;
    std::unordered_set<void*> m_blocks;
};

OwnBlocks& ownBlocks()
{
    // Never destroyed: MuPDF frees blocks until the very end.
    static auto* blocks = new OwnBlocks;
    return *blocks;
}

void* allocate(void*, std::size_t size)
{
    // A size past what any object may have is a negative length gone unsigned in a damaged file;
    // the C library would refuse it too, but a sanitizer stops the program instead.
    if (size > kLargestBlock)
        return nullptr;
    if (kOwnBlocks && size >= kOwnBlockBytes)
        if (void* block = ownBlocks().allocate(size))
            return block;
    // MuPDF 1.21's list of the nodes on the way down a page tree keeps its first eight in the
    // list itself and, when the walk goes deeper, moves to a block of sixteen without copying
    // them: the eight it then compares with are whatever the block held. A number left there by
    // earlier work that the walk meets further down is taken for a cycle, and the page is not
    // found; which, depended on what ran before. Small blocks come cleared, so those slots hold
    // 0, which is no object's number.
    if (size <= kClearedBlockBytes)
        return std::calloc(1, size);
    return std::malloc(size);
}

void release(void*, void* block)
{
    if (!block)
        return;
    if (kOwnBlocks && ownBlocks().owns(block))
        ownBlocks().release(block);
    else
        std::free(block);
}

// The same for blocks below that size, which live on the C library's heap: MuPDF's index of a
// document's objects (an int an object, a megabyte or more in a long document) also takes one
// more entry for each new object. Grown to what was asked, it was copied to a new place for
// nearly every object a paste made, the small blocks made between two growths standing in its
// way. Grown by half at least, it moves a few times over its life.
constexpr std::size_t kRoomyHeapBlockBytes = 64 * 1024;

void* reallocateOnHeap(void* block, std::size_t size)
{
#ifdef __GLIBC__
    const std::size_t usable = malloc_usable_size(block);
    // Within the block and not much smaller: it stays (a block shrunk a lot is let go in part).
    if (size != 0 && size <= usable && size >= usable / 2)
        return block;
    if (size > usable && size >= kRoomyHeapBlockBytes && usable <= kLargestBlock - usable / 2)
        if (void* grown = std::realloc(block, std::max(size, usable + usable / 2)))
            return grown;
#endif
    return std::realloc(block, size);
}

void* reallocate(void* user, void* block, std::size_t size)
{
    if (!block)
        return allocate(user, size);
    if (size > kLargestBlock)
        return nullptr; // the old block stays, as realloc leaves it
    if (!kOwnBlocks || !ownBlocks().owns(block))
        return reallocateOnHeap(block, size); // a heap block stays on the heap
    if (size == 0) {
        ownBlocks().release(block);
        return nullptr;
    }
    const std::size_t capacity = OwnBlocks::capacity(block);
    if (size <= capacity)
        return block;
    // MuPDF grows some tables an entry at a time (a document's object table takes one more entry
    // for each new object): grown by half at least, such a block moves a few times over its life
    // instead of once every few pages of growth, and its pages go along without being copied.
    // The room not yet used is never touched, so it takes no memory.
    const std::size_t roomy = capacity <= kLargestBlock - capacity / 2 ? capacity + capacity / 2 : size;
    if (void* moved = ownBlocks().grow(block, std::max(size, roomy)))
        return moved;
    void* grown = allocate(user, std::max(size, roomy));
    if (!grown && roomy > size)
        grown = allocate(user, size);
    if (!grown)
        return nullptr; // the old block stays, as realloc leaves it
    std::memcpy(grown, block, capacity);
    ownBlocks().release(block);
    return grown;
}

} // namespace

namespace ownblock {

std::size_t mappingLength(std::size_t size)
{
    if (size > std::size_t(-1) - kHeader)
        return 0;
    const std::size_t length = zvmem::wholePages(size + kHeader);
    // The mapping is reserved with a huge page of slack for its alignment.
    return length > std::size_t(-1) - zvmem::kHugePageBytes ? 0 : length;
}

void* allocate(std::size_t size)
{
    return ownBlocks().allocate(size);
}

void release(void* block)
{
    if (block && ownBlocks().owns(block))
        ownBlocks().release(block);
}

} // namespace ownblock

fz_alloc_context* allocator()
{
    static fz_alloc_context context{nullptr, allocate, reallocate, release};
    return &context;
}

} // namespace zvmu
