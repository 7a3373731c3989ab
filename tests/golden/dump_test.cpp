// The dump format, pinned by the golden files.
#include "golden/golden_file.hpp"
#include "support/fixed_heap.hpp"

namespace zo {
namespace {

using testing::expect_golden;
using testing::fixed_heap;

// Builds small heaps by a fixed series of calls and compares their dumps with golden files. Each
// test has its own fixed_heap, so none depends on another.
TEST(GoldenDumpTest, FreshHeapPrintsOneLastNode) {
    fixed_heap f;
    expect_golden(f.dump(), "dump_fresh.txt");
}

TEST(GoldenDumpTest, DumpListsNodesInIndexOrderWithStatusSerialAndComment) {
    fixed_heap f;
    void* a = f.heap.allocate(102);
    f.heap.set_comment(a, "original");
    void* b = f.heap.allocate(0);
    void* c = f.heap.allocate(7);
    f.heap.set_comment(c, "this is a use comment");
    f.heap.release(a); // the free block keeps "original"
    (void)b;
    expect_golden(f.dump(), "dump_mixed.txt");
}

TEST(GoldenDumpTest, CorruptedDumpStillPrintsEveryRingNode) {
    fixed_heap f;
    f.heap.allocate(10);
    f.heap.allocate(10);
    // Written straight into the nodes after the allocations, so the dump is the first step here to
    // meet the damaged link and size.
    f.heap.nodes[2].prev = 0;
    f.heap.nodes[0].size += 2;
    expect_golden(f.dump(), "dump_corrupted.txt");
}

} // namespace
} // namespace zo
