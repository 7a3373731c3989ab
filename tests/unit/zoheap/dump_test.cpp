#include "support/fixed_heap.hpp"

namespace zo {
namespace {

using testing::fixed_heap;

// One corruption per verdict, injected into a ring of three blocks (nodes 1, 2, then the free
// remainder 0).
TEST(ZoheapDumpTest, EachCorruptionGivesItsVerdict) {
    struct corruption {
        const char* what;
        void (*inject)(zoheap&);
        int node;
        const char* verdict;
    } const cases[] = {
        {"untouched", [](zoheap&) {}, 1, "OK (first node)"},
        {"untouched middle", [](zoheap&) {}, 2, "OK"},
        {"untouched last", [](zoheap&) {}, 0, "OK (last node)"},
        {"spare node", [](zoheap&) {}, 3, "unused"},
        {"start below the region", [](zoheap& h) { h.nodes[1].start -= 2; }, 1, "pointer error"},
        {"end past the region", [](zoheap& h) { h.nodes[0].size += 2; }, 0, "pointer error"},
        {"size wrapping past 4 GB", [](zoheap& h) { h.nodes[1].size = 0xFFFFFFF4; }, 1,
         "pointer error"},
        {"gap after a block", [](zoheap& h) { h.nodes[1].size -= 2; }, 1, "region error"},
        {"overlap with the next", [](zoheap& h) { h.nodes[1].size += 2; }, 1, "region error"},
        {"next out of the table", [](zoheap& h) { h.nodes[2].next = 99; }, 2, "region error"},
        {"last block's next out of the table", [](zoheap& h) { h.nodes[0].next = 99; }, 0,
         "forward pointer mismatch"},
        {"broken prev seen from before", [](zoheap& h) { h.nodes[2].prev = 0; }, 1,
         "forward pointer mismatch"},
        {"broken prev seen on itself", [](zoheap& h) { h.nodes[2].prev = 0; }, 2,
         "back pointer mismatch"},
        {"prev out of the table", [](zoheap& h) { h.nodes[2].prev = 99; }, 2,
         "back pointer mismatch"},
    };
    for (const corruption& c : cases) {
        fixed_heap f;
        f.heap.allocate(10);
        f.heap.allocate(10);
        c.inject(f.heap);
        EXPECT_STREQ(f.heap.check_node(c.node, f.heap.region_start, f.heap.region_end), c.verdict)
            << c.what;
    }
}

// The table lies inside a larger array whose entries on either side look like ring nodes, so an
// index outside the table that were read would give some other verdict.
TEST(ZoheapDumpTest, AnIndexOutsideTheTableIsUnused) {
    zoheap_node storage[10] = {};
    storage[0].prev = 0;
    storage[9].prev = 0;
    zoheap h{};
    ASSERT_TRUE(h.init(storage + 1, 8, machine::far_pointer_of(fixed_heap::base), 64));
    for (const std::int32_t k : {-1, 8, 0x7FFF, 0x8000, -0x8000}) {
        EXPECT_STREQ(h.check_node(k, h.region_start, h.region_end), "unused") << k;
    }
}

TEST(ZoheapDumpTest, ARingOfOneIsTheLastNode) {
    fixed_heap f;
    EXPECT_STREQ(f.heap.check_node(0, f.heap.region_start, f.heap.region_end), "OK (last node)");
}

// A comment longer than the console's staging area still prints whole, in its line's place.
TEST(ZoheapDumpTest, ACommentLongerThanTheConsolesStagingAreaPrintsWhole) {
    fixed_heap f;
    const std::string comment(machine::console_staging_size + 100, 'c');
    void* a = f.heap.allocate(10);
    f.heap.set_comment(a, comment.c_str());
    EXPECT_EQ(f.dump(), "free list at 2, rover at 0\n"
                        "  0: 2000c -  42148     0     1   1  OK (last node)    \n"
                        "  1: 20000 +     12     1     0   0  OK (first node)   " +
                            comment + "\n");
}

} // namespace
} // namespace zo
