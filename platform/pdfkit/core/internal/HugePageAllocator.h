#pragma once

#include "pdfkit/core/internal/HugePages.h"

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>

namespace zvmem {

// The allocator of a container that can grow to megabytes (the page list of a document of tens
// of thousands of pages): storage of a huge page or more is a mapping of its own offered for
// transparent huge pages, so the fresh memory a growth moves the container to is faulted in 2 MiB
// at a time rather than 4 KiB (under a hypervisor some 3.5 ms a MiB: doubling the page list of a
// 48,300-page document for a paste held the main thread 13-17 ms). Smaller storage comes from
// the heap as usual. Given a ReadyMapping, a growth to the length made ready there (on a worker,
// ahead of it) takes that mapping, whose pages are present already.
template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() noexcept = default;
    explicit HugePageAllocator(ReadyMapping* ready) noexcept
        : m_ready(ready)
    {
    }
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>& other) noexcept
        : m_ready(other.readyMapping())
    {
    }

    ReadyMapping* readyMapping() const noexcept { return m_ready; }

    // The length of the mapping that holds `n` elements; 0 where they live on the heap.
    static std::size_t mappingLength(std::size_t n)
    {
        return n <= std::size_t(-1) / sizeof(T) && isMapped(n) ? wholePages(n * sizeof(T)) : 0;
    }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (!isMapped(n))
            return std::allocator<T>().allocate(n);
        const std::size_t length = mappingLength(n);
        void* memory = length && m_ready ? m_ready->take(length) : nullptr;
        if (!memory && length)
            memory = mapHugePageAligned(length);
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    // `n` is what allocate() was given, as every standard container passes it back.
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (isMapped(n))
            ::munmap(p, mappingLength(n));
        else
            std::allocator<T>().deallocate(p, n);
    }

    template <class U>
    bool operator==(const HugePageAllocator<U>& other) const noexcept
    {
        return m_ready == other.readyMapping();
    }

private:
    ReadyMapping* m_ready = nullptr;
    static bool isMapped(std::size_t n) { return n * sizeof(T) >= kHugePageBytes; }
};

} // namespace zvmem
