// The program's heap keeps no freed small blocks apart for a later merge of them all at once.
#include "desktop/HeapTuning.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>

TEST(HeapTuning, FreedSmallBlocksAreMergedAsTheyGo)
{
    HeapTuning::mergeFreedBlocksAsTheyGo();
    // More than the per-thread cache keeps of a size: the rest would wait in the fast bins.
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(std::malloc(40));
    for (void* block : blocks)
        std::free(block);
    EXPECT_EQ(mallinfo2().fsmblks, 0u) << "bytes kept in fast bins";
}
#endif
