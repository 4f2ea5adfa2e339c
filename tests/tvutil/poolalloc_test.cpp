// Tests of the pool allocator's blocks, piece placement and alignment.
#include "poolalloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uintptr_t address(void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST(PoolAlloc, PiecesAreCutFromTheEndOfABlock) {
    PoolAlloc pool(4096);
    // Sizes are compared with this starting value, so the pool's own overhead does not enter the
    // checks.
    const uint64_t empty = pool.getSizeInMemory();
    char* a = static_cast<char*>(pool.allocate(24));
    // The first piece brings in a whole block: the 4096 bytes asked for and 16 more.
    EXPECT_EQ(pool.getSizeInMemory() - empty, 4112u);
    EXPECT_EQ(address(a) % 8, 0u);
    EXPECT_EQ(address(a + 24) % 16, 0u); // the block's end
    char* b = static_cast<char*>(pool.allocate(16));
    EXPECT_EQ(address(b) % 16, 0u);
    // With the block ending at E, a starts at E-24. Sixteen bytes below that is E-40, which is not
    // a multiple of 16, so b can start no higher than E-48.
    EXPECT_LE(b + 16, a);
    EXPECT_EQ(pool.getSizeInMemory() - empty, 4112u);
}

TEST(PoolAlloc, AlignmentFollowsTheSize) {
    PoolAlloc pool(256);
    // The expected alignment is the largest power of two that divides the size: 12 gives 4, 40
    // gives 8 and 48 gives 16.
    const std::vector<std::pair<uint64_t, uintptr_t>> cases = {{1, 1},  {3, 1}, {2, 2},  {6, 2},   {4, 4},
                                                               {12, 4}, {8, 8}, {40, 8}, {16, 16}, {48, 16}};
    for (auto [n, align] : cases) {
        SCOPED_TRACE(n);
        // A one-byte piece shifts the cutting position, so that the next piece is not aligned by
        // mere luck.
        pool.allocate(1);
        void* p = pool.allocate(n);
        EXPECT_EQ(address(p) % align, 0u);
    }
}

TEST(PoolAlloc, LargePiecesGetABlockOfTheirOwn) {
    PoolAlloc pool(4096);
    const uint64_t empty = pool.getSizeInMemory();
    pool.allocate(8);
    pool.allocate(10000);
    EXPECT_EQ(pool.getSizeInMemory() - empty, 4112u + 10016u);
}

TEST(PoolAlloc, ZeroBytes) {
    PoolAlloc pool(64);
    const uint64_t empty = pool.getSizeInMemory();
    EXPECT_EQ(pool.allocate(0), nullptr);
    EXPECT_EQ(pool.getSizeInMemory(), empty);
    char* p = static_cast<char*>(pool.allocate(16));
    // A request for zero bytes returns the current cutting position, which here is the start of
    // the last piece. Such a pointer may therefore equal that of a live piece and must not be
    // written through.
    EXPECT_EQ(pool.allocate(0), p);
}

TEST(PoolAlloc, PiecesDoNotOverlapAndCopiesShareThePool) {
    PoolAlloc pool(100);
    PoolAlloc copy = pool;
    std::vector<std::pair<unsigned char*, uint64_t>> pieces;
    for (uint64_t i = 0; i < 500; ++i) {
        // As 7 and 61 share no factor, the sizes run through all values from 0 to 60. Together
        // they need far more than one block of 100 bytes.
        const uint64_t n = (i * 7) % 61;
        auto* p = static_cast<unsigned char*>((i % 2 ? pool : copy).allocate(n));
        // A zero-byte piece may be null or share its address with another piece, so it is not
        // filled.
        if (n > 0)
            std::memset(p, static_cast<int>(i & 0xFF), n);
        pieces.emplace_back(p, n);
    }
    // The contents are checked after the last allocation, so a later piece that overlaps an
    // earlier one shows up as a changed byte.
    for (uint64_t i = 0; i < pieces.size(); ++i)
        for (uint64_t k = 0; k < pieces[i].second; ++k)
            ASSERT_EQ(pieces[i].first[k], i & 0xFF) << "piece " << i;
    EXPECT_EQ(pool.getSizeInMemory(), copy.getSizeInMemory());
}

} // namespace
