/*
 * Checks how memory_pool cuts pieces from its blocks and when it takes another block from the
 * global heap. The cases allocate from a pool, then follow its list from pool.blocks through
 * older, newest block first, and compare a block's room with the address of the piece handed out.
 * Block sizes and comments come from the heap's own node records. Counts of blocks in use, taken
 * before and after, show what a failed request or a destroyed pool leaves behind.
 */
#include "file/pool.hpp"
#include "support/heap_fixture.hpp"

#include "except/error_classes.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zo {
namespace {

const zoheap_node& node_of(const void* block) {
    return global_heap.nodes[global_heap.node_of(block)];
}

// Bytes the block's owner asked the heap for: the node's size less the 2-byte block header,
// rounded up to even by the heap.
std::uint32_t requested_size(const void* block) {
    return node_of(block).size - 2;
}

std::vector<pool_block*> blocks_of(const memory_pool& pool) {
    std::vector<pool_block*> list;
    for (pool_block* b = pool.blocks; b != nullptr; b = b->older) {
        list.push_back(b);
    }
    return list;
}

// Pieces come off the high end, so room is both the bytes left and the offset of the latest piece:
// 1024 - 10 = 1014, then 1014 - 10 = 1004.
TEST(FilePoolTest, PiecesAreCutFromTheTopOfA1024ByteBlock) {
    memory_pool pool;
    EXPECT_EQ(pool.blocks.get(), nullptr);
    std::byte* first = static_cast<std::byte*>(pool.allocate(10));
    pool_block* block = pool.blocks;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(first, block->data() + 1014);
    // 1024 data bytes plus the 6 bytes a pool_block keeps in front of them.
    EXPECT_EQ(requested_size(block), 1030u);
    EXPECT_STREQ(node_of(block).comment, "memory_pool");
    EXPECT_EQ(pool.allocate(10), block->data() + 1004);
    EXPECT_EQ(block->room.get(), 1004);
    EXPECT_EQ(block->older.get(), nullptr);
}

TEST(FilePoolTest, ARequestOfABlockSizeGetsABlockOfTwiceTheSize) {
    memory_pool pool;
    pool.allocate(10);
    pool_block* first = pool.blocks;
    std::byte* piece = static_cast<std::byte*>(pool.allocate(1024));
    pool_block* second = pool.blocks;
    ASSERT_NE(second, first);
    EXPECT_EQ(second->older.get(), first);
    // The piece takes the upper half of the 2048 data bytes, so it starts at 2048 - 1024 = 1024.
    EXPECT_EQ(piece, second->data() + 1024);
    EXPECT_EQ(requested_size(second), 2048u + 6);
}

TEST(FilePoolTest, AnOlderBlockWithRoomServesWhenTheNewestHasNone) {
    memory_pool pool;
    pool.allocate(500);
    pool_block* older = pool.blocks;
    pool.allocate(600);
    ASSERT_EQ(blocks_of(pool).size(), 2u);
    // The newest block has 1024 - 600 = 424 bytes left, too few for 500, while the older one has
    // 1024 - 500 = 524 and ends with 24.
    EXPECT_EQ(pool.allocate(500), older->data() + 24);
    EXPECT_EQ(older->room.get(), 24);
    EXPECT_EQ(pool.blocks->room.get(), 424);
}

TEST(FilePoolTest, ABlockOver65535BytesRaisesMemoryErrorInsteadOfWrapping) {
    const std::uint16_t before = testing::blocks_in_use();
    {
        memory_pool largest(65529); // 65529 + 6 = 65535: the largest request the heap takes
        largest.allocate(1);
        EXPECT_EQ(largest.blocks->room.get(), 65528);
    }
    memory_pool wrapping(65530); // 65536 would be 0 in 16 bits
    EXPECT_THROW(wrapping.allocate(1), memory_error);
    memory_pool pool;
    pool.allocate(10);
    pool_block* block = pool.blocks;
    EXPECT_THROW(pool.allocate(64600), memory_error);
    EXPECT_THROW(pool.allocate(0xFFFFFFFF), memory_error);
    // A refused request must leave the pool as it was: the same single block, its room still 1024
    // - 10 = 1014.
    EXPECT_EQ(blocks_of(pool), std::vector<pool_block*>{block});
    EXPECT_EQ(block->room.get(), 1014);
    // The one extra block is that of pool, which is still alive; largest gave its block back at
    // the end of its scope.
    EXPECT_EQ(testing::blocks_in_use(), before + 1);
}

TEST(FilePoolTest, DestructionReleasesEveryBlockUnlessKept) {
    const std::uint16_t before = testing::blocks_in_use();
    {
        memory_pool pool;
        pool.allocate(1000);
        pool.allocate(1000);
        pool.allocate(3000);
        // The first 1000 leaves 24 bytes of 1024, so the second needs a block of its own, and 3000
        // needs a third.
        EXPECT_EQ(blocks_of(pool).size(), 3u);
    }
    EXPECT_EQ(testing::blocks_in_use(), before);

    std::vector<pool_block*> kept;
    char* piece = nullptr;
    {
        memory_pool pool;
        pool.block_comment = "language file";
        piece = static_cast<char*>(pool.allocate(6));
        std::memcpy(piece, "kept!", 6);
        pool.allocate(2000);
        // The list is copied while the pool lives, because the test can no longer walk pool.blocks
        // once the pool is gone.
        kept = blocks_of(pool);
        pool.keep = 1;
    }
    EXPECT_STREQ(piece, "kept!");
    ASSERT_EQ(kept.size(), 2u);
    // With keep set the destructor leaves the blocks on the heap, so the test owns them and has to
    // release them itself. The comment is read first, while the node still belongs to the block.
    for (pool_block* b : kept) {
        EXPECT_STREQ(node_of(b).comment, "language file");
        global_heap.release(b);
    }
    EXPECT_EQ(testing::blocks_in_use(), before);
}

} // namespace
} // namespace zo
