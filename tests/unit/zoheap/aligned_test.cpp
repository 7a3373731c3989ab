#include "support/heap_fixture.hpp"
#include "support/raised.hpp"
#include "zoheap/aligned.hpp"

#include <cstdint>
#include <string>

namespace zo {
namespace {

using testing::dump_of;
using testing::node_at;
using testing::private_heap;
using testing::raised;

// The heaps' regions start on a paragraph, so a block at offset `shift` has its user bytes at
// shift + 2; each alignment is asked for behind blocks that leave every lead it can take.
TEST(ZoheapAlignedTest, UserBytesFallOnTheBoundaryAfterAFreeLead) {
    for (const std::uint32_t alignment : {4u, 8u, 16u}) {
        for (const std::uint32_t shift : {0u, 2u, 4u, 6u, 8u, 10u, 12u, 14u}) {
            SCOPED_TRACE(::testing::Message() << alignment << " after " << shift);
            private_heap p(512, 8);
            void* before = shift == 0 ? nullptr : p.heap.allocate(shift - 2);
            void* a = allocate_aligned(p.heap, alignment, 10, "aligned");
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignment, 0u);
            EXPECT_EQ(p.address_of(a) % alignment, 0u);
            const zoheap_node& n = p.heap.nodes[p.heap.node_of(a)];
            EXPECT_STREQ(n.comment, "aligned");
            EXPECT_EQ(n.size, 12u);
            const std::uint32_t lead = p.address_of(a) - 2 - (p.start() + shift);
            EXPECT_LT(lead, alignment);
            if (lead != 0) {
                const zoheap_node& piece = p.heap.nodes[n.prev];
                EXPECT_EQ(piece.serial, 0);
                EXPECT_EQ(piece.size, lead);
            }
            EXPECT_EQ(p.heap.check_heap(), nullptr);
            // An ordinary block: its release merges the lead and the rest back.
            p.heap.release(a);
            p.heap.release(before);
            EXPECT_EQ(p.heap.block_count, 1);
        }
    }
}

TEST(ZoheapAlignedTest, TheHeapsOwnAlignmentIsAnOrdinaryAllocation) {
    for (const std::uint32_t alignment : {1u, 2u}) {
        private_heap p(256, 4);
        void* a = allocate_aligned(p.heap, alignment, 10, "plain");
        EXPECT_EQ(p.address_of(a), p.start() + 2);
        EXPECT_STREQ(p.heap.nodes[p.heap.node_of(a)].comment, "plain");
        EXPECT_EQ(p.heap.block_count, 2);
    }
}

// The lead is a piece of the free block it was carved from and keeps its comment; only the
// block takes a serial.
TEST(ZoheapAlignedTest, TheLeadKeepsTheFreeBlocksCommentAndTakesNoSerial) {
    private_heap p(256, 6);
    void* first = p.heap.allocate(40);
    p.heap.set_comment(first, "released");
    p.heap.allocate(10);
    p.heap.release(first); // a free block commented "released" at the region's start, the rover
    const std::uint16_t serial = alloc_serial;
    void* a = allocate_aligned(p.heap, 16, 6);
    EXPECT_EQ(p.address_of(a), p.start() + 16);
    const zoheap_node& n = p.heap.nodes[p.heap.node_of(a)];
    EXPECT_EQ(n.serial, static_cast<std::uint16_t>(serial + 1));
    EXPECT_EQ(n.comment, nullptr);
    EXPECT_STREQ(p.heap.nodes[n.prev].comment, "released");
    EXPECT_EQ(p.heap.check_heap(), nullptr);
}

// A region of 32 bytes: a 16-byte alignment leaves 18 after its 14-byte lead.
TEST(ZoheapAlignedTest, TheLeadAndTheSplitEachNeedASpareNode) {
    {
        private_heap p(32, 2); // one spare node: enough for the lead when the rest goes whole
        void* a = allocate_aligned(p.heap, 16, 14);
        EXPECT_EQ(p.heap.nodes[p.heap.node_of(a)].size, 18u);
        EXPECT_EQ(p.heap.spare_head, -1);
    }
    {
        private_heap p(32, 2); // the lead and a split: EmptyList, nothing changed
        const std::string before = dump_of(p.heap);
        EXPECT_EQ(raised<memory_failure>([&] { allocate_aligned(p.heap, 16, 4); }).code, EmptyList);
        EXPECT_EQ(dump_of(p.heap), before);
    }
    {
        private_heap p(32, 4); // 20 bytes fit the region but not behind the lead
        const std::string before = dump_of(p.heap);
        const memory_error e = raised<memory_error>([&] { allocate_aligned(p.heap, 16, 20); });
        EXPECT_EQ(e.size, 22);
        EXPECT_EQ(raised<memory_error>([&] { allocate_aligned(p.heap, 16, 0xFFFFFFFFu); }).size,
                  0x7FFFFFFF);
        EXPECT_EQ(dump_of(p.heap), before);
    }
}

} // namespace
} // namespace zo
