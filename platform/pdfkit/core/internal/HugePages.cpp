/*
 * Gives out anonymous memory aligned to 2 MiB and asks for huge pages with madvise, whose refusal
 * is ignored since small pages serve as well. ReadyMapping keeps at most one such mapping behind a
 * mutex: prepare() swaps it in, take() hands it and its ownership out.
 */
#include "pdfkit/core/internal/HugePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace zvmem {

void* mapHugePageAligned(std::size_t length, Populate populate)
{
    // Reserve a huge page more than asked, keep the aligned stretch and give back the rest.
    if (length == 0 || length > std::size_t(-1) - kHugePageBytes)
        return nullptr;
    // mmap promises only page alignment. For 4 MiB, 6 MiB are reserved; if they start at 3 MiB,
    // head is 1 MiB, 4 to 8 MiB is kept and tail is 1 MiB.
    const std::size_t reserve = length + kHugePageBytes;
    void* raw = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (base + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    const std::size_t head = aligned - base;
    const std::size_t tail = reserve - head - length;
    if (head)
        ::munmap(raw, head);
    if (tail)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    if (populate == Populate::now) {
        bool populated = false;
#ifdef MADV_POPULATE_WRITE
        populated = ::madvise(reinterpret_cast<void*>(aligned), length, MADV_POPULATE_WRITE) == 0;
#endif
        // Kernels before 5.14 refuse it: each page is written once instead.
        if (!populated)
            for (std::size_t at = 0; at < length; at += 4096)
                reinterpret_cast<volatile unsigned char*>(aligned)[at] = 0;
    }
    return reinterpret_cast<void*>(aligned);
}

ReadyMapping::~ReadyMapping()
{
    if (m_memory)
        ::munmap(m_memory, m_length);
}

void ReadyMapping::prepare(std::size_t length)
{
    // Filled before the lock is taken, so a take() meanwhile does not wait for page faults. A
    // failed mapping gives null, which still replaces the old one.
    void* memory = length && length == wholePages(length) ? mapHugePageAligned(length, Populate::now) : nullptr;
    void* old = nullptr;
    std::size_t oldLength = 0;
    {
        std::lock_guard lock(m_mutex);
        old = std::exchange(m_memory, memory);
        oldLength = std::exchange(m_length, memory ? length : 0);
    }
    if (old)
        ::munmap(old, oldLength);
}

void* ReadyMapping::take(std::size_t length)
{
    std::lock_guard lock(m_mutex);
    // Only an exact match will do, as the taker unmaps by the length it asked for.
    if (!m_memory || m_length != length)
        return nullptr;
    m_length = 0;
    return std::exchange(m_memory, nullptr);
}

void offerHugePages(void* data, std::size_t length)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (length < kHugePageBytes || begin > std::uintptr_t(-1) - length)
        return;
    // Rounds inward to stay within the buffer: 5 MiB at 3 MiB offers 4 to 8 MiB, 2.5 MiB there
    // offers nothing.
    const std::uintptr_t first = (begin + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    const std::uintptr_t end = (begin + length) & ~std::uintptr_t(kHugePageBytes - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

} // namespace zvmem
