// The heap and AddressSanitizer: the checker sees exactly the bytes of the blocks in use, so a
// write past a block's end and a read of a released block are reported at the faulty access.
// Builds without the checker skip these tests; Valgrind's reports are checked by valgrind/.
#include "machine/memory_checker.hpp"
#include "support/heap_fixture.hpp"

#include <gtest/gtest.h>

namespace zo {
namespace {

using testing::private_heap;

[[gnu::noinline]] void write_past_the_end(char* block, std::size_t size) {
    block[size] = 'x';
}

// The byte read goes to a volatile, so the read is not dropped as unused.
[[gnu::noinline]] void read_the_released_block(const char* block) {
    volatile char byte = block[0];
    (void)byte;
}

bool has_address_sanitizer() {
    return machine::memory_checker == machine::memory_checker_kind::address_sanitizer;
}

// An odd size: the byte past the end still lies in the block, whose size is rounded up.
TEST(MachineMemoryCheckerDeathTest, AWritePastABlocksEndIsReportedAtTheWrite) {
    if (!has_address_sanitizer()) {
        GTEST_SKIP() << "built without AddressSanitizer";
    }
    private_heap p(256, 8);
    auto* block = static_cast<char*>(p.heap.allocate(13));
    for (std::size_t i = 0; i < 13; ++i) {
        block[i] = 'a';
    }
    EXPECT_DEATH(write_past_the_end(block, 13),
                 "use-after-poison .*WRITE of size 1 .*#0 0x[0-9a-f]+ in [^\n]*write_past_the_end");
    p.heap.release(block);
}

TEST(MachineMemoryCheckerDeathTest, AReadOfAReleasedBlockIsReportedAtTheRead) {
    if (!has_address_sanitizer()) {
        GTEST_SKIP() << "built without AddressSanitizer";
    }
    private_heap p(256, 8);
    auto* block = static_cast<char*>(p.heap.allocate(16));
    void* after = p.heap.allocate(16);
    block[0] = 'a';
    p.heap.release(block);
    EXPECT_DEATH(read_the_released_block(block),
                 "use-after-poison .*READ of size 1 .*#0 0x[0-9a-f]+ in "
                 "[^\n]*read_the_released_block");
    p.heap.release(after);
}

// The guards' bytes are the heap's own, written and read unseen by the checker: with a fence, fill
// and a quarantine on, a write past the request and a read of a released block are still reported
// at the access, before any guard could find them.
TEST(MachineMemoryCheckerDeathTest, UnderTheGuardsAFaultIsStillReportedAtTheAccess) {
    if (!has_address_sanitizer()) {
        GTEST_SKIP() << "built without AddressSanitizer";
    }
    private_heap p(256, 8);
    ASSERT_TRUE(p.heap.set_guards({4, true, 4}));
    auto* block = static_cast<char*>(p.heap.allocate(13));
    EXPECT_DEATH(write_past_the_end(block, 13),
                 "use-after-poison .*WRITE of size 1 .*#0 0x[0-9a-f]+ in [^\n]*write_past_the_end");
    p.heap.release(block);
    EXPECT_DEATH(read_the_released_block(block),
                 "use-after-poison .*READ of size 1 .*#0 0x[0-9a-f]+ in "
                 "[^\n]*read_the_released_block");
}

} // namespace
} // namespace zo
