#include "heap_fixture.hpp"

#include "console/break_flag.hpp"
#include "machine/console.hpp"
#include "test/r250.hpp"
#include "test/stress.hpp"

#include <string>

namespace zo {
namespace {

using testing::private_heap;

// The stress loop on a private heap whose slots the test fills itself.
class StressLoopTest : public ::testing::Test {
  protected:
    void fill(zoheap& heap) {
        r250_init();
        for (void*& block : test_blocks) {
            block = heap.allocate(r250_next() % 100);
        }
    }
    void release_all(zoheap& heap) {
        for (void*& block : test_blocks) {
            heap.release(block);
        }
        forget_all();
    }
    static void forget_all() {
        for (void*& block : test_blocks) {
            block = nullptr;
        }
    }
};

TEST_F(StressLoopTest, APendingBreakEndsTheLoopBeforeTheFirstIteration) {
    private_heap p(64 * 1024, 500);
    fill(p.heap);
    void* first = test_blocks[0];
    break_flag.store(1);
    machine::console_capture capture;
    stress_loop(p.heap);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(test_blocks[0], first);
    EXPECT_EQ(break_flag.load(), 0);
    release_all(p.heap);
}

TEST_F(StressLoopTest, AFailingIterationPrintsASnapshotAndPassesTheErrorOn) {
    private_heap p(20 * 1024, 500); // too small for 300 blocks of up to 199 bytes
    fill(p.heap);
    machine::console_capture capture;
    try {
        stress_loop(p.heap);
        ADD_FAILURE() << "the loop ended without an error";
    } catch (const memory_error& e) {
        EXPECT_STREQ(e.file, "zoheap\\zoheap");
        EXPECT_EQ(e.line, 100);
    }
    const std::string out = capture.text();
    EXPECT_EQ(out.rfind("\nafter 0 iterations\nfree list at ", 0), 0u);
    const std::size_t snapshot = out.find("snapshot at point of error:  ");
    ASSERT_NE(snapshot, std::string::npos);
    // The snapshot's dump is the global heap's, which begins with the stream buffer block.
    EXPECT_NE(out.find("free list at ", snapshot), std::string::npos);
    EXPECT_NE(out.find("old-style malloc()", snapshot), std::string::npos);
    forget_all(); // the private heap goes with its region; one slot names a released block
}

} // namespace
} // namespace zo
