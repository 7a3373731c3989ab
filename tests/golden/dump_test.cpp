// The dump format, pinned by the golden files.
#include "support/fixed_heap.hpp"

#include <fstream>
#include <sstream>
#include <string>

namespace zo {
namespace {

using testing::fixed_heap;

std::string golden(const char* name) {
    std::ifstream in(std::string(ZO_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ZoheapDumpTest, FreshHeapPrintsOneLastNode) {
    fixed_heap f;
    EXPECT_EQ(f.dump(), golden("dump_fresh.txt"));
}

TEST(ZoheapDumpTest, DumpListsNodesInIndexOrderWithStatusSerialAndComment) {
    fixed_heap f;
    void* a = f.heap.allocate(102);
    f.heap.set_comment(a, "original");
    void* b = f.heap.allocate(0);
    void* c = f.heap.allocate(7);
    f.heap.set_comment(c, "this is a use comment");
    f.heap.release(a); // the free block keeps "original"
    (void)b;
    EXPECT_EQ(f.dump(), golden("dump_mixed.txt"));
}

TEST(ZoheapDumpTest, CorruptedDumpStillPrintsEveryRingNode) {
    fixed_heap f;
    f.heap.allocate(10);
    f.heap.allocate(10);
    f.heap.nodes[2].prev = 0;
    f.heap.nodes[0].size += 2;
    EXPECT_EQ(f.dump(), golden("dump_corrupted.txt"));
}

} // namespace
} // namespace zo
