/*
 * Checks that containers and single objects built through heap_allocator and make_commented live
 * in heap blocks carrying the given comment, and that those blocks are gone afterwards. The tests
 * note the number of blocks in use or know it from a private heap, let the owners live in an inner
 * scope, and compare the count once that scope has ended. Inside the scope, blocks_with() finds
 * the blocks by their comment.
 */
#include "machine/console.hpp"
#include "machine/memory.hpp"
#include "support/heap_fixture.hpp"
#include "zoheap/allocator.hpp"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::private_heap;

// The blocks in use of a heap that carry the comment, and whether each lies on a boundary.
struct commented_blocks {
    int count = 0;
    bool aligned = true;
};
// Walks the heap's ring and skips blocks with serial 0, which are free. With no match the count is
// 0 and aligned stays true, so aligned means something only together with the count.
commented_blocks blocks_with(const zoheap& heap, const char* comment, std::uint32_t alignment) {
    commented_blocks found;
    for (const std::int16_t k : heap.ring()) {
        const zoheap_node& n = heap.nodes[k];
        // Compares the pointers, not the texts: a caller must pass the same pointer it gave the
        // allocator, which is why the tests keep each comment in one constant.
        if (n.serial != 0 && n.comment == comment) {
            ++found.count;
            // A node's start is that of the header; the boundary counts for the user bytes behind
            // it. With a 2-byte header, a block starting at 6 has its user bytes at 8.
            found.aligned = found.aligned && (n.start + zoheap::header_size) % alignment == 0;
        }
    }
    return found;
}

std::string global_dump() {
    return testing::dump_of(global_heap);
}

TEST(ZoheapAllocatorTest, StandardContainersKeepTheirElementsInCommentedBlocks) {
    const std::uint16_t blocks = testing::blocks_in_use();
    constexpr const char* numbers = "numbers";
    constexpr const char* text = "text";
    constexpr const char* index = "index";
    {
        std::vector<std::int32_t, heap_allocator<std::int32_t>> v{
            heap_allocator<std::int32_t>(numbers)};
        for (std::int32_t i = 0; i < 100; ++i) {
            v.push_back(i);
        }
        EXPECT_TRUE(machine::in_memory(v.data()));
        using heap_string = std::basic_string<char, std::char_traits<char>, heap_allocator<char>>;
        heap_string s("a text longer than a short string keeps in place",
                      heap_allocator<char>(text));
        using entry = std::pair<const std::int64_t, double>;
        std::map<std::int64_t, double, std::less<>, heap_allocator<entry>> m{
            heap_allocator<entry>(index)};
        for (std::int64_t i = 0; i < 20; ++i) {
            m.emplace(i, 0.5 * static_cast<double>(i));
        }
        // The vector grew several times over 100 elements, but each move to a larger block
        // released the smaller one, so a single block is left.
        EXPECT_EQ(blocks_with(global_heap, numbers, 4).count, 1);
        EXPECT_TRUE(blocks_with(global_heap, numbers, 4).aligned);
        EXPECT_EQ(blocks_with(global_heap, text, 1).count, 1);
        EXPECT_EQ(blocks_with(global_heap, index, 8).count, 20); // a block per node
        EXPECT_TRUE(blocks_with(global_heap, index, 8).aligned);
        EXPECT_NE(global_dump().find(" index\n"), std::string::npos);
        EXPECT_EQ(global_heap.check_heap(), nullptr);
    }
    EXPECT_EQ(testing::blocks_in_use(), blocks);
}

TEST(ZoheapAllocatorTest, AContainerCanLiveInAHeapOfItsOwn) {
    private_heap p(4096, 32);
    constexpr const char* own = "own";
    {
        std::vector<std::int16_t, heap_allocator<std::int16_t>> v{
            heap_allocator<std::int16_t>(p.heap, own)};
        v.assign(300, 7);
        EXPECT_EQ(blocks_with(p.heap, own, 2).count, 1);
        // The vector's 600 bytes in one block and the free rest of the region in another; after
        // the scope the two have merged into 1 again.
        EXPECT_EQ(p.heap.block_count, 2);
        EXPECT_GE(p.address_of(v.data()), p.start());
    }
    EXPECT_EQ(p.heap.block_count, 1);
}

TEST(ZoheapAllocatorTest, AllocatorsAreEqualWhenTheyShareTheirHeap) {
    private_heap p(256, 4);
    const heap_allocator<int> global("a");
    const heap_allocator<double> rebound(global);
    EXPECT_TRUE(global == rebound);
    EXPECT_STREQ(rebound.comment(), "a");
    // Neither comment nor element type takes part in the comparison. Equal allocators must be able
    // to release each other's blocks, and for that the heap alone matters.
    EXPECT_TRUE(global == heap_allocator<int>("b"));
    EXPECT_FALSE(global == heap_allocator<int>(p.heap));
}

struct wide_record {
    wide_record(std::int64_t a, double b) : first(a), second(b) {}
    std::int64_t first;
    double second;
};

struct refusing_record {
    refusing_record() { throw std::runtime_error("refused"); }
};

TEST(ZoheapAllocatorMakeCommentedTest, AnAlignedObjectInACommentedBlockEndsWithItsPointer) {
    const std::uint16_t blocks = testing::blocks_in_use();
    constexpr const char* record = "record";
    {
        commented_ptr<wide_record> r = make_commented<wide_record>(record, 7, 0.25);
        EXPECT_EQ(r->first, 7);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.get()) % alignof(wide_record), 0u);
        EXPECT_EQ(blocks_with(global_heap, record, alignof(wide_record)).count, 1);
    }
    EXPECT_EQ(testing::blocks_in_use(), blocks);
    // The constructor throws when its block has already been allocated, so make_commented has to
    // release the block before the exception leaves; the count below would otherwise be one
    // higher.
    EXPECT_THROW(make_commented<refusing_record>("refused"), std::runtime_error);
    EXPECT_EQ(testing::blocks_in_use(), blocks);
}

} // namespace
} // namespace zo
