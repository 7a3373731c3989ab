/*
 * Builds heaps whose region and node table are blocks of the global heap, then uses them through
 * the ordinary heap operations. The count of the global heap's blocks, taken before and after,
 * shows that a heap gives back both when it is destroyed and keeps neither when its construction
 * fails. The damage tests write past a block on purpose and expect the heap's own checks or guards
 * to report it.
 */
#include "machine/memory_checker.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"
#include "views/stats.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/own_heap.hpp"

#include <cstdint>
#include <cstring>

namespace zo {
namespace {

using testing::node_at;
using testing::raised;

TEST(ZoheapOwnHeapTest, TakesAParagraphAlignedRegionAndItsTableFromTheGlobalHeapAndGivesThemBack) {
    const std::uint16_t blocks = testing::blocks_in_use();
    constexpr const char* parts = "parts";
    {
        own_heap own(2048, 16, parts);
        EXPECT_EQ(own.region_start % 16, 0u);
        EXPECT_EQ(own.region_end - own.region_start, 2048u);
        EXPECT_EQ(own.node_capacity, 16);
        const void* region = machine::far_pointer_of(own.region_start);
        // Compares pointers, not characters: the region's block must carry the very comment the
        // constructor was given.
        EXPECT_EQ(node_at(global_heap, region).comment, parts);
        EXPECT_STREQ(node_at(global_heap, own.nodes).comment, "node table");
        void* wheel = own.allocate(300);
        own.set_comment(wheel, "wheel");
        EXPECT_EQ(machine::linear_address(wheel), own.region_start + 2);
        EXPECT_EQ(testing::blocks_in_use(), blocks + 2); // the own heap's blocks are its own
    }
    // The heap ended with wheel still allocated, so its blocks need no release before it goes.
    EXPECT_EQ(testing::blocks_in_use(), blocks);
}

TEST(ZoheapOwnHeapTest, ChecksAsYouGoFindItsDamageAsTheyFindTheGlobalHeaps) {
    own_heap own(256, 4, "checked");
    own.check_every(1);
    auto* code = static_cast<char*>(own.allocate(6));
    own.allocate(10);
    // The block has 6 user bytes and the next header takes the 2 after them, so a fill of 8 leaves
    // 0x4141 there instead of a node number.
    machine::unchecked_fill(code, 8, 'A'); // over the next header, unseen by a checker
    const heap_check_failure e = raised<heap_check_failure>([&] { own.allocate(1); });
    EXPECT_STREQ(e.verdict, "header does not hold its node");
    // The two allocations above were operations 1 and 2; the check runs before the third changes
    // anything.
    EXPECT_EQ(e.operation, 3u);
}

TEST(ZoheapOwnHeapTest, ItsGuardsFindAWritePastARequest) {
    own_heap own(256, 4, "guarded");
    // With the periodic checks off, the release is left to find the damage.
    own.check_every(0);
    ASSERT_TRUE(own.set_guards({4, true, 0}));
    auto* name = static_cast<char*>(own.allocate(6));
    machine::unchecked_fill(name, 8, 'A'); // 2 bytes into the fence, unseen by a checker
    const heap_guard_failure e = raised<heap_guard_failure>([&] { own.release(name); });
    EXPECT_EQ(e.breach.kind, breach_kind::fence);
    // The offset counts from the start of the fence: the request ends at byte 6, the first byte
    // overwritten beyond it.
    EXPECT_EQ(e.breach.offset, 0u);
}

TEST(ZoheapOwnHeapTest, AShapeNoHeapTakesOrARegionTheGlobalHeapCannotGiveTakesNothing) {
    const std::uint16_t blocks = testing::blocks_in_use();
    for (const std::uint16_t nodes : {0, 1, 32768}) {
        const message_error e = raised<message_error>([&] { own_heap own(1024, nodes, "x"); });
        EXPECT_EQ(e.line, 173);
    }
    // A single byte cannot hold even a 2-byte header, so this is refused like a bad node count,
    // before memory is asked for.
    EXPECT_EQ(raised<message_error>([] { own_heap own(1, 4, "x"); }).line, 173);
    raised<memory_error>([] { own_heap own(600000, 4, "x"); });
    // The region fits and the table does not: the region goes back.
    const std::uint32_t largest = gather_statistics(global_heap).largest_free;
    // Leaves about 1000 bytes of the largest free block, too few for 2000 nodes. A constructor
    // that throws gets no destructor call, so it must return the region itself.
    raised<memory_error>([&] { own_heap own(largest - 1000, 2000, "x"); });
    EXPECT_EQ(testing::blocks_in_use(), blocks);
}

} // namespace
} // namespace zo
