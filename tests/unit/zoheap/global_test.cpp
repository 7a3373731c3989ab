/*
 * Runs the allocation routines in front of global_heap through success, release and refusal, and
 * reads the results back from the heap's node table. The tests work on that one heap, so what a
 * test takes it also gives back, and two of them compare the count of blocks in use before and
 * after.
 */
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include <cstdint>
#include <string>

namespace zo {
namespace {

using testing::raised;

// The reference is into the live table, so it shows a block's entry as it stands when read.
const zoheap_node& node_of(const void* p) {
    return global_heap.nodes[global_heap.node_of(p)];
}

TEST(ZoheapGlobalTest, IsBuiltOverTheLargestFreeDosBlock) {
    EXPECT_EQ(global_heap.region_start, 0x2A4C0u);
    // DOS counts memory in paragraphs of 16 bytes: 30068 of them are 481088 bytes, which puts the
    // region's end at 0x9FC00.
    EXPECT_EQ(global_heap.region_end - global_heap.region_start, 30068u * 16);
    EXPECT_EQ(global_heap.node_capacity, 500);
}

TEST(ZoheapGlobalTest, MallocCommentsItsBlocksAndAnswersDistinctEmptyBlocks) {
    void* a = malloc(0);
    void* b = malloc(0);
    EXPECT_NE(a, b);
    EXPECT_STREQ(node_of(a).comment, "old-style malloc()");
    // The two-byte header alone; it is what gives two empty blocks different addresses.
    EXPECT_EQ(node_of(a).size, 2u);
    free(a);
    free(b);
}

TEST(ZoheapGlobalTest, PlainAndCommentedAllocations) {
    void* plain = allocate_plain(10);
    void* commented = allocate_commented(10, "vararray");
    // Called as a function, this yields raw memory and runs no constructor, so release_plain can
    // take it back.
    void* placed = operator new(4, "language file");
    EXPECT_EQ(node_of(plain).comment, nullptr);
    EXPECT_STREQ(node_of(commented).comment, "vararray");
    EXPECT_STREQ(node_of(placed).comment, "language file");
    release_plain(placed);
    release_plain(commented);
    release_plain(plain);
}

TEST(ZoheapGlobalTest, FreeIgnoresNullForeignAndReleasedPointers) {
    const std::uint16_t blocks = testing::blocks_in_use();
    void* p = malloc(8);
    free(p);
    int host = 0;
    free(nullptr);
    free(&host);
    // A second free is ignored here, where release_plain raises.
    free(p);
    EXPECT_EQ(testing::blocks_in_use(), blocks);
}

TEST(ZoheapGlobalTest, ReleasePlainOfAReleasedBlockRaises) {
    void* keep = allocate_plain(8); // keeps p from merging with the block before it
    void* p = allocate_plain(8);
    // Keeps p from merging with free memory above it.
    void* after = allocate_plain(8);
    release_plain(p);
    const memory_failure e = raised<memory_failure>([&] { release_plain(p); });
    EXPECT_EQ(e.code, BadPtr2);
    EXPECT_EQ(e.line, 186);
    release_plain(after);
    release_plain(keep);
}

// They show the rounded size with its header, as the heap's own memory_error does; one that the
// 32-bit signed size cannot hold shows its largest value.
TEST(ZoheapGlobalTest, RequestsAbove65535BytesRaiseTheRoundedSizeInsteadOfWrapping) {
    const std::uint16_t blocks = testing::blocks_in_use();
    // A request is rounded up to even, then gains 2 for the header: 65537 gives 65538, then 65540.
    // 0x7FFFFFFD would give 0x80000000, so the largest signed value is shown. In size_t arithmetic
    // SIZE_MAX would wrap to 0 and come out as 2.
    const struct {
        std::size_t request;
        std::int32_t shown;
    } cases[] = {
        {65536, 65538},           {65537, 65540},           {0x7FFFFFFC, 0x7FFFFFFE},
        {0x7FFFFFFD, 0x7FFFFFFF}, {0xFFFFFFFF, 0x7FFFFFFF}, {SIZE_MAX - 2, 0x7FFFFFFF},
        {SIZE_MAX, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // The plus turns the lambda into a function pointer, since the elements of a braced list
        // must share one type.
        for (void* (*entry)(std::size_t) : {&malloc, &allocate_plain, +[](std::size_t n) {
                                                return allocate_commented(n, "x");
                                            }}) {
            const memory_error e = raised<memory_error>([&] { entry(c.request); });
            EXPECT_EQ(e.size, c.shown);
            EXPECT_EQ(e.line, 100);
            EXPECT_STREQ(e.file, "zoheap\\zoheap");
        }
    }
    EXPECT_EQ(testing::blocks_in_use(), blocks);
}

// The text stays the stress test's; what() names the limit that refused the request, which the
// heap itself does not have.
TEST(ZoheapGlobalTest, ARequestAbove65535BytesNamesTheRoutingsLimit) {
    const memory_error e = raised<memory_error>([] { allocate_plain(65536); });
    EXPECT_STREQ(e.text(), "out of memory allocating 65538 bytes");
    ASSERT_NE(e.over_limit(), nullptr);
    EXPECT_EQ(e.over_limit()->asked, 65536u);
    EXPECT_STREQ(e.what(), "out of memory allocating 65538 bytes\n"
                           "65536 bytes asked: over the routing's limit of 65535 bytes a request");
    // 600000 exceeds the region's 481088 bytes, so the heap itself refuses and no limit is named.
    EXPECT_EQ(raised<memory_error>([] { global_heap.allocate(600000); }).over_limit(), nullptr);
    void* large = global_heap.allocate(65536);
    global_heap.release(large);
}

TEST(ZoheapGlobalTest, CreateAndDestroyAnObjectInACommentedBlock) {
    // With no default constructor, the values must arrive through create_commented's arguments.
    struct pair {
        pair(std::int16_t first, std::int16_t second) : a(first), b(second) {}
        std::int16_t a;
        std::int16_t b;
    };
    pair* p = create_commented<pair>("pair", std::int16_t{1}, std::int16_t{2});
    EXPECT_EQ(p->a, 1);
    EXPECT_EQ(p->b, 2);
    EXPECT_STREQ(node_of(p).comment, "pair");
    destroy(p);
}

} // namespace
} // namespace zo
