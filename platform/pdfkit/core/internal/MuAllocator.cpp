#include "pdfkit/core/internal/MuAllocator.h"
#include "pdfkit/core/internal/HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace zvmu {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnBlocks = false;
#else
constexpr bool kOwnBlocks = true;
#endif

// A block of its own starts this far into its mapping, after its length: MuPDF's alignment is
// kept, and a block's address tells it from a heap block at once in all but a few cases, which the
// register settles.
constexpr std::size_t kHeader = 64;
constexpr std::size_t kOwnBlockBytes = zvmem::kHugePageBytes;

class OwnBlocks {
public:
    void* allocate(std::size_t size)
    {
        const std::size_t length = zvmem::wholePages(size + kHeader);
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
    if (kOwnBlocks && size >= kOwnBlockBytes)
        if (void* block = ownBlocks().allocate(size))
            return block;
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

void* reallocate(void* user, void* block, std::size_t size)
{
    if (!block)
        return allocate(user, size);
    if (!kOwnBlocks || !ownBlocks().owns(block))
        return std::realloc(block, size); // a heap block stays on the heap
    if (size == 0) {
        ownBlocks().release(block);
        return nullptr;
    }
    const std::size_t capacity = OwnBlocks::capacity(block);
    if (size <= capacity)
        return block;
    void* grown = allocate(user, size);
    if (!grown)
        return nullptr; // the old block stays, as realloc leaves it
    std::memcpy(grown, block, capacity);
    ownBlocks().release(block);
    return grown;
}

} // namespace

fz_alloc_context* allocator()
{
    static fz_alloc_context context{nullptr, allocate, reallocate, release};
    return &context;
}

} // namespace zvmu
