#include "support/heap_fixture.hpp"

#include "views/stats.hpp"

#include <array>

namespace zo {
namespace {

using testing::private_heap;

TEST(ViewsStatsTest, AFreshHeapIsOneFreeBlockWithEverySpareNodeLeft) {
    private_heap p(1024, 6);
    const heap_statistics s = gather_statistics(p.heap);
    EXPECT_EQ(s.blocks_in_use, 0);
    EXPECT_EQ(s.bytes_in_use, 0u);
    EXPECT_EQ(s.free_blocks, 1);
    EXPECT_EQ(s.free_bytes, 1024u);
    EXPECT_EQ(s.largest_free, 1024u);
    EXPECT_EQ(s.fragmentation(), 0.0);
    EXPECT_EQ(s.ring_nodes, 1);
    EXPECT_EQ(s.spare_nodes, 5);
    EXPECT_EQ(s.lowest_spare, 5);
}

// Blocks of 12, 22, 32, 42 and 52 bytes, the second and fourth released again: free blocks of 22
// and 42 bytes stand between blocks in use, before the 900 free bytes at the top.
TEST(ViewsStatsTest, SeveralFreeBlocksGiveTheLargestAndTheFragmentation) {
    private_heap p(1060, 8);
    void* b[5];
    for (std::uint32_t i = 0; i < 5; ++i) {
        b[i] = p.heap.allocate(10 * i + 10);
    }
    p.heap.release(b[1]);
    p.heap.release(b[3]);
    const heap_statistics s = gather_statistics(p.heap);
    EXPECT_EQ(s.blocks_in_use, 3);
    EXPECT_EQ(s.bytes_in_use, 12u + 32 + 52);
    EXPECT_EQ(s.free_blocks, 3);
    EXPECT_EQ(s.free_bytes, 22u + 42 + 900);
    EXPECT_EQ(s.largest_free, 900u);
    EXPECT_DOUBLE_EQ(s.fragmentation(), 1.0 - 900.0 / 964.0);
    EXPECT_EQ(s.ring_nodes, 6);
    EXPECT_EQ(s.spare_nodes, 2);
}

TEST(ViewsStatsTest, AHeapWithoutAFreeBlockHasNoFragmentation) {
    private_heap p(64, 4);
    p.heap.allocate(30);
    p.heap.allocate(28); // the 32 bytes left, handed out whole
    const heap_statistics s = gather_statistics(p.heap);
    EXPECT_EQ(s.blocks_in_use, 2);
    EXPECT_EQ(s.bytes_in_use, 64u);
    EXPECT_EQ(s.free_blocks, 0);
    EXPECT_EQ(s.free_bytes, 0u);
    EXPECT_EQ(s.largest_free, 0u);
    EXPECT_EQ(s.fragmentation(), 0.0);
}

// Each split takes a spare node and may lower the mark; a whole allocation and every merge leave
// it where it is.
TEST(ViewsStatsTest, TheLowestSpareCountFollowsSplitsAndIgnoresMerges) {
    private_heap p(200, 6);
    std::array<void*, 4> b{};
    for (void*& block : b) {
        block = p.heap.allocate(20);
    }
    EXPECT_EQ(gather_statistics(p.heap).lowest_spare, 1);
    for (void* block : b) {
        p.heap.release(block);
    }
    heap_statistics s = gather_statistics(p.heap);
    EXPECT_EQ(s.spare_nodes, 5);
    EXPECT_EQ(s.lowest_spare, 1);

    void* a = p.heap.allocate(20);
    p.heap.allocate(20);
    p.heap.release(a);
    p.heap.allocate(20); // the freed 22 bytes again, whole
    EXPECT_EQ(gather_statistics(p.heap).spare_nodes, 3);
    EXPECT_EQ(gather_statistics(p.heap).lowest_spare, 1);
    for (int i = 0; i < 3; ++i) {
        p.heap.allocate(20);
    }
    s = gather_statistics(p.heap);
    EXPECT_EQ(s.spare_nodes, 0);
    EXPECT_EQ(s.lowest_spare, 0);
}

TEST(ViewsStatsTest, CommentsGroupByPointerAndByEqualTextInTextOrder) {
    static const char other_copy[] = "alpha"; // the same text at another address
    private_heap p(1024, 16);
    zoheap& h = p.heap;
    const auto commented = [&](std::uint32_t n, const char* comment) {
        void* block = h.allocate(n);
        h.set_comment(block, comment);
        return block;
    };
    commented(10, "beta");
    commented(20, "alpha");
    commented(30, "beta");
    commented(40, other_copy);
    h.allocate(50);                    // no comment
    h.release(commented(60, "gamma")); // free blocks keep their comment but do not count
    std::array<comment_usage, 4> slots{};
    const comment_tally tally = tally_comments(h, slots);
    ASSERT_EQ(tally.used, 3);
    EXPECT_STREQ(slots[0].comment, "alpha");
    EXPECT_EQ(slots[0].blocks, 2);
    EXPECT_EQ(slots[0].bytes, 22u + 42);
    EXPECT_STREQ(slots[1].comment, "beta");
    EXPECT_EQ(slots[1].blocks, 2);
    EXPECT_EQ(slots[1].bytes, 12u + 32);
    EXPECT_EQ(slots[2].comment, nullptr);
    EXPECT_EQ(slots[2].blocks, 1);
    EXPECT_EQ(slots[2].bytes, 52u);
    EXPECT_EQ(tally.other_blocks, 0);
    EXPECT_EQ(tally.other_bytes, 0u);
}

TEST(ViewsStatsTest, CommentsBeyondTheSlotsCountAsOther) {
    private_heap p(1024, 16);
    const char* const comments[] = {"one", "two", "three", "two", "four"};
    for (const char* comment : comments) {
        p.heap.set_comment(p.heap.allocate(8), comment);
    }
    std::array<comment_usage, 2> slots{};
    const comment_tally tally = tally_comments(p.heap, slots);
    ASSERT_EQ(tally.used, 2);
    EXPECT_STREQ(slots[0].comment, "one");
    EXPECT_STREQ(slots[1].comment, "two");
    EXPECT_EQ(slots[1].blocks, 2);
    EXPECT_EQ(tally.other_blocks, 2); // "three" and "four", which came after the slots were full
    EXPECT_EQ(tally.other_bytes, 20u);
    EXPECT_EQ(tally_comments(p.heap, std::span<comment_usage>()).other_blocks, 5);
}

} // namespace
} // namespace zo
