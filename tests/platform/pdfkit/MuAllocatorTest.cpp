// The allocator MuPDF runs on: blocks of 2 MiB and more live in memory of their own, and must
// behave as the C library's do when grown, shrunk and freed.
#include "pdfkit/core/internal/MuAllocator.h"

#include <cstdint>
#include <cstring>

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

} // namespace
