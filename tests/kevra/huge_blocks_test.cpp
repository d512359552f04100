#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kevra/binary/loaded_bytes.h"
#include "kevra/huge_blocks.h"
#include "kevra/value_arena.h"

using namespace kevra;
using namespace kevra::detail;

namespace {

class HugeBlocks : public ::testing::Test {
protected:
    void SetUp() override { dropKeptHugeBlocks(); }
    void TearDown() override { dropKeptHugeBlocks(); }
};

bool allZero(const void *data, size_t n) {
    const auto *p = static_cast<const unsigned char *>(data);
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

} // namespace

// Slabs are cut on the promise of zeros (zero bytes are null values): a block coming back must
// not bring the values of its last use.
TEST_F(HugeBlocks, AGivenBackBlockIsHandedOutAgainZeroWhenAsked) {
    const size_t bytes = (3 << 20) + 5;
    HugeBlock first = takeHugeBlock(bytes, true);
    ASSERT_NE(first.data, nullptr);
    EXPECT_EQ(first.size, size_t(4) << 20);
    EXPECT_TRUE(allZero(first.data, bytes));
    std::memset(first.data, 0xAB, first.size);
    giveHugeBlock(first);
    EXPECT_EQ(keptHugeBlockBytes(), first.size);

    HugeBlock again = takeHugeBlock(bytes, true);
    ASSERT_EQ(again.data, first.data) << "the kept block is the one reused";
    EXPECT_EQ(keptHugeBlockBytes(), 0u);
    EXPECT_TRUE(allZero(again.data, bytes));
    // A block of another size is fresh memory.
    HugeBlock other = takeHugeBlock(size_t(2) << 20, true);
    EXPECT_NE(other.data, again.data);
    EXPECT_TRUE(allZero(other.data, other.size));
    giveHugeBlock(again, false);
    giveHugeBlock(other, false);
    EXPECT_EQ(keptHugeBlockBytes(), 0u);
}

// Slabs come from the heap, a mapping of their own or a huge block by their size: each starts
// zero and goes back where it came from; only a huge block is kept for the next slab.
TEST_F(HugeBlocks, ASlabOfAnySizeStartsZeroAndGoesBackWhereItCameFrom) {
    const struct {
        size_t bytes;
        size_t kept;
    } cases[] = {{1 << 10, 0}, {64 << 10, 0}, {(1 << 20) + 8, 0}, {size_t(2) << 20, size_t(2) << 20},
                 {(size_t(3) << 20) + 8, size_t(4) << 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        for (int use = 0; use < 2; ++use) {
            ArenaSlab *slab = ArenaSlab::make(c.bytes);
            ASSERT_TRUE(slab->fits(c.bytes));
            void *bytes = slab->take(c.bytes);
            EXPECT_TRUE(allZero(bytes, c.bytes)) << "use " << use;
            std::memset(bytes, 0xAB, c.bytes);
            slab->release();
            EXPECT_EQ(keptHugeBlockBytes(), c.kept);
        }
        dropKeptHugeBlocks();
    }
}

TEST_F(HugeBlocks, KeepsNoMoreThanItsLimitAndTheNewestStay) {
    std::vector<HugeBlock> blocks;
    const size_t each = size_t(32) << 20;
    for (size_t given = 0; given <= kKeptBytes; given += each) blocks.push_back(takeHugeBlock(each, false));
    for (const HugeBlock &b : blocks) giveHugeBlock(b);
    EXPECT_LE(keptHugeBlockBytes(), kKeptBytes);
    const HugeBlock newest = takeHugeBlock(each, false);
    EXPECT_EQ(newest.data, blocks.back().data);
    giveHugeBlock(newest, false);
    // One larger than the limit is never kept.
    HugeBlock huge = takeHugeBlock(kKeptBytes + 1, false);
    const size_t before = keptHugeBlockBytes();
    giveHugeBlock(huge);
    EXPECT_EQ(keptHugeBlockBytes(), before);
}

// A box that read every value lets its copy of the file go to save memory: that memory must go
// back to the system, not stay kept; a buffer dropped with its box is kept for the next one.
TEST_F(HugeBlocks, ALoadedFileReleasedToSaveMemoryIsNotKept) {
    const size_t size = size_t(3) << 20;
    {
        LoadedBytes released(size);
        std::memset(released.data(), 7, size);
        released.release([](void *, size_t, int64_t) { return size_t(0); });
    }
    EXPECT_EQ(keptHugeBlockBytes(), 0u);
    { LoadedBytes dropped(size); }
    EXPECT_EQ(keptHugeBlockBytes(), size_t(4) << 20);
    // Small files are plain heap memory.
    { LoadedBytes small(1000); }
    EXPECT_EQ(keptHugeBlockBytes(), size_t(4) << 20);
}
