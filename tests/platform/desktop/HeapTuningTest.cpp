// The program's heap keeps no freed small blocks apart for a later merge of them all at once, and
// keeps little free memory resident at the end of a worker thread's heap.
#include "desktop/HeapTuning.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Bytes of [low, high) the system holds in memory for this process.
std::size_t residentBytes(std::uintptr_t low, std::uintptr_t high)
{
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = low & ~(page - 1);
    const std::size_t length = high - start;
    std::vector<unsigned char> pages((length + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(start), length, pages.data()) != 0)
        return 0;
    std::size_t resident = 0;
    for (unsigned char p : pages)
        resident += (p & 1) ? page : 0;
    return resident;
}

} // namespace

TEST(HeapTuning, FreedSmallBlocksAreMergedAsTheyGo)
{
    HeapTuning::mergeFreedBlocksAsTheyGo();
    // Threads of tests run before this one may have left blocks in their heaps' fast bins.
    const std::size_t before = mallinfo2().fsmblks;
    // More than the per-thread cache keeps of a size: the rest would wait in the fast bins.
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(std::malloc(40));
    for (void* block : blocks)
        std::free(block);
    EXPECT_LE(mallinfo2().fsmblks, before) << "bytes kept in fast bins";
}

TEST(HeapTuning, AWorkersFreedMemoryDoesNotStayResident)
{
    HeapTuning::giveBackFreeHeapEnds();
    // A large block come and gone, as a document's pages are drawn and dropped: left to itself,
    // the C library would from now on keep up to twice its size free at the end of every heap.
    constexpr std::size_t kLarge = std::size_t(16) << 20;
    void* large = std::malloc(kLarge);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, kLarge);
    std::free(large);

    // A worker reads and drops 8 MiB of medium blocks in its own heap, then ends.
    constexpr std::size_t kBlock = 64 * 1024;
    constexpr int kBlocks = 128;
    std::uintptr_t low = UINTPTR_MAX;
    std::uintptr_t high = 0;
    std::thread([&] {
        std::vector<char*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            char* block = static_cast<char*>(std::malloc(kBlock));
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, kBlock);
            blocks.push_back(block);
            low = std::min(low, reinterpret_cast<std::uintptr_t>(block));
            high = std::max(high, reinterpret_cast<std::uintptr_t>(block) + kBlock);
        }
        for (char* block : blocks)
            std::free(block);
    }).join();

    EXPECT_LE(residentBytes(low, high), std::size_t(HeapTuning::kFreeHeapEndKept) + kBlock)
        << "of the " << kBlock * kBlocks << " bytes the worker freed";
}
#endif
