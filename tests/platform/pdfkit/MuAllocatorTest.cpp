// The allocator MuPDF runs on: blocks of 2 MiB and more live in memory of their own, and must
// behave as the C library's do when grown, shrunk and freed, and refuse what no block can hold.
// Sanitized builds keep the C library's blocks, so the memory of its own is also tested directly.
#include "pdfkit/core/internal/HugePageAllocator.h"
#include "pdfkit/core/internal/HugePages.h"
#include "pdfkit/core/internal/MuAllocator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <gtest/gtest.h>

namespace {

void fill(unsigned char* block, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<unsigned char>(i * 7 + i / 4096);
}

bool holds(const unsigned char* block, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (block[i] != static_cast<unsigned char>(i * 7 + i / 4096))
            return false;
    return true;
}

TEST(MuPDFAllocator, LargeBlocksKeepTheirBytesWhenGrownAndFreeApartFromHeapBlocks)
{
    fz_alloc_context* a = zvmu::allocator();
    constexpr size_t kBig = size_t(3) << 20;
    auto* big = static_cast<unsigned char*>(a->malloc(a->user, kBig));
    ASSERT_TRUE(big);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 16, 0u);
    fill(big, kBig);

    // Shrunk, then grown back within what the block held, then grown past it: the bytes follow.
    big = static_cast<unsigned char*>(a->realloc(a->user, big, kBig / 2));
    ASSERT_TRUE(big);
    EXPECT_TRUE(holds(big, kBig / 2));
    fill(big, kBig / 2);
    big = static_cast<unsigned char*>(a->realloc(a->user, big, kBig));
    ASSERT_TRUE(big);
    EXPECT_TRUE(holds(big, kBig / 2));
    fill(big, kBig);
    big = static_cast<unsigned char*>(a->realloc(a->user, big, 3 * kBig));
    ASSERT_TRUE(big);
    EXPECT_TRUE(holds(big, kBig));
    fill(big, 3 * kBig);

    // A heap block grown past 2 MiB, and blocks freed in any order.
    auto* small = static_cast<unsigned char*>(a->malloc(a->user, 100));
    ASSERT_TRUE(small);
    fill(small, 100);
    small = static_cast<unsigned char*>(a->realloc(a->user, small, kBig));
    ASSERT_TRUE(small);
    EXPECT_TRUE(holds(small, 100));
    auto* another = static_cast<unsigned char*>(a->malloc(a->user, kBig));
    ASSERT_TRUE(another);
    a->free(a->user, small);
    EXPECT_TRUE(holds(big, 3 * kBig));
    a->free(a->user, big);
    a->free(a->user, another);
    a->free(a->user, nullptr);
    EXPECT_EQ(a->realloc(a->user, a->malloc(a->user, kBig), 0), nullptr);
}

// MuPDF grows a document's object table one entry per new object: a large block grown a little
// at a time moves (and is copied) only now and then, not at every few pages of growth, and keeps
// its bytes. (Sanitized builds give every block to the C library, whose realloc is the
// sanitizer's and moves at will.)
#if !defined(__SANITIZE_ADDRESS__)
TEST(MuPDFAllocator, ALargeBlockGrownALittleAtATimeIsRarelyMoved)
{
    fz_alloc_context* a = zvmu::allocator();
    size_t size = size_t(3) << 20;
    auto* block = static_cast<unsigned char*>(a->malloc(a->user, size));
    ASSERT_TRUE(block);
    fill(block, size);
    int moves = 0;
    while (size < (size_t(12) << 20)) {
        size += 40; // one object table entry
        auto* grown = static_cast<unsigned char*>(a->realloc(a->user, block, size));
        ASSERT_TRUE(grown);
        if (grown != block) {
            ++moves;
            ASSERT_TRUE(holds(grown, size - 40));
        }
        block = grown;
        // Only the new entry is written, as MuPDF does.
        for (size_t i = size - 40; i < size; ++i)
            block[i] = static_cast<unsigned char>(i * 7 + i / 4096);
    }
    EXPECT_TRUE(holds(block, size));
    a->free(a->user, block);
    // Four times larger is reached by growing by half a few times; a block grown to what was
    // asked moved at every new page, some 2,300 times.
    EXPECT_LE(moves, 6) << "moved " << moves << " times";
}
#endif

// MuPDF's index of a document's objects, an int an object, takes one more entry for each object
// made, and objects are made between two growths: a heap block grown to what was asked had no
// room after it and was copied every time. (Also under the sanitizers, whose blocks hold exactly
// what was asked.)
TEST(MuPDFAllocator, AHeapBlockGrownAnEntryAtATimeAmongOtherBlocksIsRarelyMoved)
{
#ifdef __GLIBC__
    // As in a program that has freed large blocks before: the C library then serves blocks of this
    // size from its heap rather than from mappings of their own, which the kernel grows in place.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    fz_alloc_context* a = zvmu::allocator();
    size_t size = 256 * 1024;
    auto* block = static_cast<unsigned char*>(a->malloc(a->user, size));
    ASSERT_TRUE(block);
    fill(block, size);
    std::vector<void*> between;
    int moves = 0;
    while (size < 1024 * 1024) {
        size += sizeof(int);
        auto* grown = static_cast<unsigned char*>(a->realloc(a->user, block, size));
        ASSERT_TRUE(grown);
        if (grown != block) {
            ++moves;
            ASSERT_TRUE(holds(grown, size - sizeof(int)));
        }
        block = grown;
        for (size_t i = size - sizeof(int); i < size; ++i)
            block[i] = static_cast<unsigned char>(i * 7 + i / 4096);
        between.push_back(a->malloc(a->user, 48)); // an object made before the next growth
    }
    EXPECT_TRUE(holds(block, size));
    // Shrunk to a little of it, the block gives the rest back and keeps its bytes.
    block = static_cast<unsigned char*>(a->realloc(a->user, block, 4096));
    ASSERT_TRUE(block);
    EXPECT_TRUE(holds(block, 4096));
    a->free(a->user, block);
    for (void* each : between)
        a->free(a->user, each);
    EXPECT_LE(moves, 5) << "moved " << moves << " times in " << (1024 * 1024 - 256 * 1024) / sizeof(int) << " growths";
}

// A damaged file's negative length reaches the allocator as a size near SIZE_MAX; adding the
// header and rounding up to whole pages must not wrap round to a small mapping.
TEST(MuPDFAllocator, MappingLengthsNeverWrap)
{
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    constexpr size_t kHeader = zvmu::ownblock::kHeader;
    // The largest length that can still be reserved with a huge page of slack for alignment.
    constexpr size_t kLargestMapping = (kMax - (size_t(2) << 20)) & ~size_t(4095);
    struct Case {
        const char* name;
        size_t size;
        size_t length; // 0: refused
    };
    const Case cases[] = {
        {"nothing", 0, 4096},
        {"a page less its header", 4096 - kHeader, 4096},
        {"one byte past it", 4096 - kHeader + 1, 8192},
        {"2 MiB", size_t(2) << 20, (size_t(2) << 20) + 4096},
        {"largest that fits", kLargestMapping - kHeader, kLargestMapping},
        {"one byte more", kLargestMapping - kHeader + 1, 0},
        {"rounding would wrap", kMax - kHeader - 100, 0},
        {"header would wrap", kMax - kHeader + 1, 0},
        {"-5 plus one", kMax - 3, 0},
        {"largest size", kMax, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvmu::ownblock::mappingLength(c.size), c.length) << c.name;
}

TEST(MuPDFAllocator, SizesNoBlockCanHoldAreRefused)
{
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    const size_t sizes[] = {kMax, kMax - 3, kMax - zvmu::ownblock::kHeader, size_t(1) << 63};
    fz_alloc_context* a = zvmu::allocator();
    constexpr size_t kBig = size_t(3) << 20;
    auto* big = static_cast<unsigned char*>(a->malloc(a->user, kBig));
    ASSERT_TRUE(big);
    fill(big, kBig);
    auto* small = static_cast<unsigned char*>(a->malloc(a->user, 100));
    ASSERT_TRUE(small);
    fill(small, 100);
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_EQ(zvmu::ownblock::allocate(size), nullptr);
        EXPECT_EQ(a->malloc(a->user, size), nullptr);
        // A block that cannot grow stays as it was.
        EXPECT_EQ(a->realloc(a->user, big, size), nullptr);
        EXPECT_EQ(a->realloc(a->user, small, size), nullptr);
    }
    EXPECT_TRUE(holds(big, kBig));
    EXPECT_TRUE(holds(small, 100));
    a->free(a->user, big);
    a->free(a->user, small);

    // Memory of its own, as the unsanitized allocator hands it out: it holds what was asked.
    auto* own = static_cast<unsigned char*>(zvmu::ownblock::allocate(kBig));
    ASSERT_TRUE(own);
    fill(own, kBig);
    EXPECT_TRUE(holds(own, kBig));
    zvmu::ownblock::release(own);
}

} // namespace

namespace {

// The flags /proc/self/smaps gives the mapping holding `address` ("hg": offered for huge pages),
// and where that mapping starts and ends.
struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool hugePages = false;
};

Mapping mappingHolding(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    Mapping found;
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return found;
    char line[512];
    bool inside = false;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            inside = at >= start && at < end;
            if (inside)
                found = {start, end, false};
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            found.hugePages = std::strstr(line, " hg") != nullptr;
        }
    }
    std::fclose(smaps);
    return found;
}

} // namespace

// A large buffer from the C library is offered for huge pages where it holds whole ones, and only
// there: the memory before and after it (other blocks) keeps its own flags.
TEST(HugePageOffer, OnlyTheWholeHugePagesInsideABufferAreOffered)
{
    constexpr size_t kSize = size_t(9) << 20;
    constexpr std::uintptr_t kHuge = zvmem::kHugePageBytes;
    void* buffer = std::malloc(kSize);
    ASSERT_TRUE(buffer);
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (begin + kSize) & ~(kHuge - 1);
    ASSERT_FALSE(mappingHolding(reinterpret_cast<void*>(first)).hugePages);

    zvmem::offerHugePages(buffer, kSize);
    const Mapping offered = mappingHolding(reinterpret_cast<void*>(first));
    EXPECT_TRUE(offered.hugePages);
    EXPECT_EQ(offered.start, first);
    EXPECT_EQ(offered.end, end);
    EXPECT_FALSE(mappingHolding(buffer).hugePages);
    // Small buffers hold no whole huge page: nothing is asked of the kernel.
    void* small = std::malloc(kHuge);
    zvmem::offerHugePages(small, kHuge - 1);
    EXPECT_FALSE(mappingHolding(small).hugePages);
    std::free(small);
    std::free(buffer);
}

// The page list's allocator: a list that grows past a huge page moves to a mapping of its own on
// a huge page boundary, keeps every element (owning ones included) through each move, and goes
// back to the heap when it shrinks to fit.
TEST(HugePageAllocator, AGrowingListKeepsItsElementsAcrossHeapAndOwnMappings)
{
    struct Slot {
        std::shared_ptr<int> page;
        std::string label;
    };
    std::vector<Slot, zvmem::HugePageAllocator<Slot>> pages;
    const size_t bigEnough = zvmem::kHugePageBytes / sizeof(Slot) * 2 + 17;
    for (size_t i = 0; i < bigEnough; ++i)
        pages.insert(i % 997 ? pages.end() : pages.begin() + ptrdiff_t(pages.size() / 2),
                     Slot{std::make_shared<int>(int(i)), std::to_string(i)});
    ASSERT_GE(pages.capacity() * sizeof(Slot), zvmem::kHugePageBytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages.data()) % zvmem::kHugePageBytes, 0u);
    std::vector<int> seen;
    for (const Slot& slot : pages) {
        ASSERT_EQ(slot.label, std::to_string(*slot.page));
        seen.push_back(*slot.page);
    }
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], int(i));

    pages.erase(pages.begin() + 10, pages.end());
    pages.shrink_to_fit();
    ASSERT_EQ(pages.size(), 10u);
    for (const Slot& slot : pages)
        EXPECT_EQ(slot.label, std::to_string(*slot.page));
}

namespace {

// How many of the 4 KiB pages of [memory, memory + length) are present.
size_t presentPages(const void* memory, size_t length)
{
    std::vector<unsigned char> present(length / 4096);
    if (::mincore(const_cast<void*>(memory), length, present.data()) != 0)
        return 0;
    return size_t(std::count_if(present.begin(), present.end(), [](unsigned char p) { return p & 1; }));
}

} // namespace

// Memory made ready on another thread for the list's next growth is what the growth moves the list
// to: all of it present before a byte past the moved elements is written. Made ready for another
// length, it is left alone (a fresh mapping is used) until let go.
TEST(HugePageAllocator, AGrowthTakesTheMemoryMadeReadyForItOnAnotherThread)
{
    struct Slot {
        std::shared_ptr<int> page;
        std::string label;
    };
    using Allocator = zvmem::HugePageAllocator<Slot>;
    const size_t first = zvmem::kHugePageBytes / sizeof(Slot) + 5;
    const size_t grown = first * 3;
    ASSERT_EQ(Allocator::mappingLength(first / 4), 0u); // on the heap
    ASSERT_GT(Allocator::mappingLength(grown), 0u);

    for (const bool sameLength : {true, false}) {
        SCOPED_TRACE(sameLength ? "made ready for this growth" : "made ready for another");
        zvmem::ReadyMapping ready;
        std::vector<Slot, Allocator> pages{Allocator(&ready)};
        for (size_t i = 0; i < first; ++i)
            pages.push_back(Slot{std::make_shared<int>(int(i)), std::to_string(i)});
        std::thread worker([&] { ready.prepare(Allocator::mappingLength(sameLength ? grown : grown * 2)); });
        worker.join();

        pages.reserve(grown);
        const size_t length = Allocator::mappingLength(grown);
        const size_t presentAfterMove = presentPages(pages.data(), length);
        if (sameLength) {
            EXPECT_EQ(presentAfterMove, length / 4096);
            EXPECT_EQ(ready.take(length), nullptr); // taken once
        } else {
            EXPECT_LT(presentAfterMove, length / 4096);
            void* kept = ready.take(Allocator::mappingLength(grown * 2));
            ASSERT_NE(kept, nullptr);
            ::munmap(kept, Allocator::mappingLength(grown * 2));
        }
        for (size_t i = 0; i < first; ++i)
            ASSERT_EQ(pages[i].label, std::to_string(*pages[i].page));
        while (pages.size() < grown)
            pages.push_back(Slot{std::make_shared<int>(int(pages.size())), std::to_string(pages.size())});
        EXPECT_EQ(pages.back().label, std::to_string(grown - 1));
    }
}
