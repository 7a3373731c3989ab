#include "machine/memory_checker.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"
#include "zoheap/resize.hpp"

#include <cstring>
#include <string>

namespace zo {
namespace {

using testing::dump_of;
using testing::node_at;
using testing::private_heap;
using testing::raised;

// A heap of 256 bytes: a commented 30-byte block of 'x' (32 with its header) at the region's
// start, then what the case lays above it.
struct resize_case : private_heap {
    explicit resize_case(std::uint16_t nodes = 6) : private_heap(256, nodes) {
        block = heap.allocate(30);
        heap.set_comment(block, "kept");
        std::memset(block, 'x', 30);
    }
    bool kept_bytes(std::uint32_t n) const {
        return std::string(static_cast<const char*>(block), n) == std::string(n, 'x');
    }
    void* block;
};

TEST(ZoheapResizeTest, GrowingTakesTheLowEndOfTheFreeBlockAbove) {
    resize_case c;
    const std::uint16_t serial = node_at(c.heap, c.block).serial;
    ASSERT_TRUE(resize_in_place(c.heap, c.block, 100));
    EXPECT_EQ(node_at(c.heap, c.block).size, 102u);
    EXPECT_EQ(node_at(c.heap, c.block).serial, serial);
    EXPECT_STREQ(node_at(c.heap, c.block).comment, "kept");
    EXPECT_TRUE(c.kept_bytes(30));
    const zoheap_node& above = c.heap.nodes[node_at(c.heap, c.block).next];
    EXPECT_EQ(above.start, c.start() + 102);
    EXPECT_EQ(above.size, 256u - 102);
    EXPECT_EQ(c.heap.check_heap(), nullptr);
}

// The free block above is 256 - 32 = 224 bytes: asking for it all but at most 4 bytes takes it
// whole.
TEST(ZoheapResizeTest, GrowingTakesTheWholeFreeBlockWhenNoMoreThanTheSlackWouldBeLeft) {
    const struct {
        std::uint32_t request;
        std::uint32_t block;
        std::uint16_t ring;
    } cases[] = {{250, 256, 1}, {252, 256, 1}, {254, 256, 1}, {248, 250, 2}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.request);
        resize_case c;
        ASSERT_TRUE(resize_in_place(c.heap, c.block, t.request));
        EXPECT_EQ(node_at(c.heap, c.block).size, t.block);
        EXPECT_EQ(c.heap.block_count, t.ring);
        EXPECT_NE(c.heap.nodes[c.heap.rover].prev, -1); // the rover names a ring node
        EXPECT_EQ(c.heap.check_heap(), nullptr);
    }
}

// Each refusal leaves the heap as it was, node for node.
TEST(ZoheapResizeTest, GrowingIsRefusedWithoutAFreeBlockJustAboveLargeEnough) {
    {
        resize_case c; // the free block above holds 224 bytes
        const std::string before = dump_of(c.heap);
        EXPECT_FALSE(resize_in_place(c.heap, c.block, 255));
        EXPECT_FALSE(resize_in_place(c.heap, c.block, 0xFFFFFFFFu));
        EXPECT_EQ(dump_of(c.heap), before);
    }
    {
        resize_case c; // a block in use above, free space beyond it
        c.heap.allocate(10);
        const std::string before = dump_of(c.heap);
        EXPECT_FALSE(resize_in_place(c.heap, c.block, 40));
        EXPECT_EQ(dump_of(c.heap), before);
    }
    {
        resize_case c; // the last block: the free block "after" it is the first, across the wrap
        void* last = c.heap.allocate(220);
        c.heap.release(c.block);
        const std::string before = dump_of(c.heap);
        EXPECT_FALSE(resize_in_place(c.heap, last, 230));
        EXPECT_EQ(dump_of(c.heap), before);
    }
}

TEST(ZoheapResizeTest, ShrinkingGivesTheBytesToTheFreeBlockAbove) {
    resize_case c;
    ASSERT_TRUE(resize_in_place(c.heap, c.block, 9)); // 12-byte block: 20 bytes given back
    EXPECT_EQ(node_at(c.heap, c.block).size, 12u);
    EXPECT_TRUE(c.kept_bytes(9));
    const zoheap_node& above = c.heap.nodes[node_at(c.heap, c.block).next];
    EXPECT_EQ(above.start, c.start() + 12);
    EXPECT_EQ(above.size, 244u);
    EXPECT_EQ(c.heap.block_count, 2);
}

// Below a block in use the bytes become a free block of their own, with the shrunk block's
// comment, when they are more than the slack and a node is spare; else the block keeps them.
TEST(ZoheapResizeTest, ShrinkingBelowABlockInUseMakesAFreeBlockOrKeepsTheSize) {
    const struct {
        std::uint16_t nodes;
        std::uint32_t request;
        std::uint32_t block;
        std::uint16_t ring;
    } cases[] = {
        {6, 20, 22, 4}, // 10 bytes back: a free block
        {6, 25, 32, 3}, // 4 bytes: kept
        {3, 20, 32, 3}, // no spare node: kept
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.request);
        resize_case c(t.nodes);
        c.heap.allocate(10);
        ASSERT_TRUE(resize_in_place(c.heap, c.block, t.request));
        EXPECT_EQ(node_at(c.heap, c.block).size, t.block);
        EXPECT_EQ(c.heap.block_count, t.ring);
        EXPECT_TRUE(c.kept_bytes(t.request));
        if (t.ring == 4) {
            const zoheap_node& freed = c.heap.nodes[node_at(c.heap, c.block).next];
            EXPECT_EQ(freed.serial, 0);
            EXPECT_EQ(freed.size, 10u);
            EXPECT_STREQ(freed.comment, "kept");
        }
        EXPECT_EQ(c.heap.check_heap(), nullptr);
    }
}

TEST(ZoheapResizeTest, ABadPointerIsRefusedAsNodeOfRefusesItWithTheHeapUnchanged) {
    resize_case c;
    void* above = c.heap.allocate(10);
    c.heap.release(above);
    const std::string before = dump_of(c.heap);
    EXPECT_EQ(raised<memory_failure>([&] { resize_in_place(c.heap, above, 4); }).code, BadPtr2);
    const memory_failure middle = raised<memory_failure>(
        [&] { resize_in_place(c.heap, static_cast<char*>(c.block) + 4, 4); });
    EXPECT_EQ(middle.code, BadPtr1);
    EXPECT_EQ(middle.line, 222);
    EXPECT_EQ(dump_of(c.heap), before);
}

// A released block that was resized merges with its neighbours as any block does.
TEST(ZoheapResizeTest, AResizedBlockIsReleasedAsAnyBlock) {
    resize_case c;
    ASSERT_TRUE(resize_in_place(c.heap, c.block, 120));
    ASSERT_TRUE(resize_in_place(c.heap, c.block, 7));
    c.heap.release(c.block);
    EXPECT_EQ(c.heap.block_count, 1);
    EXPECT_EQ(c.heap.nodes[c.heap.rover].size, 256u);
}

[[gnu::noinline]] void write_at(char* block, std::size_t offset) {
    block[offset] = 'x';
}

// AddressSanitizer sees the resized request: the bytes a block grew by may be written, and a write
// past its new end, once it shrank, is reported at the write. Builds without it skip the test.
TEST(ZoheapResizeDeathTest, AMemoryCheckerSeesTheResizedRequest) {
    if (machine::memory_checker != machine::memory_checker_kind::address_sanitizer) {
        GTEST_SKIP() << "built without AddressSanitizer";
    }
    resize_case c;
    auto* block = static_cast<char*>(c.block);
    ASSERT_TRUE(resize_in_place(c.heap, block, 100));
    write_at(block, 99);
    ASSERT_TRUE(resize_in_place(c.heap, block, 40));
    EXPECT_DEATH(write_at(block, 48),
                 "use-after-poison .*WRITE of size 1 .*#0 0x[0-9a-f]+ in [^\n]*write_at");
}

} // namespace
} // namespace zo
