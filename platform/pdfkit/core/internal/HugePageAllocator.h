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
// the heap as usual.
template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() noexcept = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (!isMapped(n))
            return std::allocator<T>().allocate(n);
        const std::size_t length = wholePages(n * sizeof(T));
        void* memory = length ? mapHugePageAligned(length) : nullptr;
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    // `n` is what allocate() was given, as every standard container passes it back.
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (isMapped(n))
            ::munmap(p, wholePages(n * sizeof(T)));
        else
            std::allocator<T>().deallocate(p, n);
    }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static bool isMapped(std::size_t n) { return n * sizeof(T) >= kHugePageBytes; }
};

} // namespace zvmem
