// Resizing in place and aligned allocation under the heap's guards: they keep the fence, the fill
// and the quarantine as the guarded core operations do (the tests' heaps check themselves, guards
// included, before every operation), and find what the guarded allocation and release find; and
// an observer sees each as one operation, as it sees the core's.
#include "machine/memory_checker.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"
#include "zoheap/aligned.hpp"
#include "zoheap/guards.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/heap_observer.hpp"
#include "zoheap/resize.hpp"

#include <cstring>
#include <string>

namespace zo {
namespace {

using testing::dump_of;
using testing::node_at;
using testing::private_heap;
using testing::raised;

constexpr heap_guards fence_and_fill{4, true, 0};

struct guarded_heap : private_heap {
    explicit guarded_heap(heap_guards guards) : private_heap(512, 8) {
        EXPECT_TRUE(heap.set_guards(guards));
    }
};

// Each step is followed by the whole-heap check, the fences and fills among it.
TEST(ZoheapGuardedOperationsTest, ResizingKeepsTheFenceAndTheFill) {
    guarded_heap g(fence_and_fill);
    auto* p = static_cast<char*>(g.heap.allocate(10));
    std::memset(p, 'x', 10);
    void* below_free = g.heap.allocate(30);
    g.heap.allocate(4); // keeps the free rest away from the middle block
    g.heap.release(below_free);
    const struct {
        const char* step;
        void* block;
        std::uint32_t n;
    } steps[] = {
        {"shrunk: the bytes to the free block above", p, 3},
        {"grown into the free block above", p, 20},
        {"shrunk again", p, 9},
        {"grown over the whole free block above", p, 42},
        {"shrunk below a block in use: a free block of its own", p, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_TRUE(resize_in_place(g.heap, s.block, s.n));
        EXPECT_EQ(node_at(g.heap, p).guard, node_at(g.heap, p).size - 2 - s.n);
        EXPECT_EQ(g.heap.check_heap(), nullptr);
    }
    EXPECT_EQ(std::string(p, 3), "xxx");
}

TEST(ZoheapGuardedOperationsTest, AResizeFindsAWritePastTheRequestBeforeItChangesAnything) {
    guarded_heap g(fence_and_fill);
    g.heap.check_every(0);
    auto* p = static_cast<char*>(g.heap.allocate(10));
    machine::unchecked_fill(p + 10, 1, 'y'); // the first fence byte, unseen by a memory checker
    const std::string before = dump_of(g.heap);
    const heap_guard_failure e =
        raised<heap_guard_failure>([&] { resize_in_place(g.heap, p, 40); });
    EXPECT_EQ(e.line, 193);
    EXPECT_EQ(e.breach.kind, breach_kind::fence);
    EXPECT_EQ(dump_of(g.heap), before);
}

TEST(ZoheapGuardedOperationsTest, GrowingFindsAWriteIntoTheFreeBlockAboveAsAllocateFindsIt) {
    guarded_heap g(fence_and_fill);
    g.heap.check_every(0);
    auto* p = static_cast<char*>(g.heap.allocate(10));
    machine::unchecked_fill(p + 20, 1, 0); // into the free rest, past the fence and its header
    const std::string before = dump_of(g.heap);
    const heap_guard_failure e =
        raised<heap_guard_failure>([&] { resize_in_place(g.heap, p, 40); });
    EXPECT_EQ(e.line, 132);
    EXPECT_EQ(e.breach.kind, breach_kind::fill);
    EXPECT_EQ(dump_of(g.heap), before);
}

// A block held in the quarantine keeps its bytes and its place: it is no free block above.
TEST(ZoheapGuardedOperationsTest, ABlockHeldInTheQuarantineIsNeitherTakenNorGivenBytes) {
    guarded_heap g({0, true, 4});
    void* p = g.heap.allocate(40);
    void* held_block = g.heap.allocate(20);
    g.heap.allocate(4);
    g.heap.release(held_block);
    EXPECT_FALSE(resize_in_place(g.heap, p, 50));
    ASSERT_TRUE(resize_in_place(g.heap, p, 10)); // the 30 bytes become a free block of their own
    EXPECT_EQ(g.heap.block_count, 5);
    EXPECT_EQ(g.heap.nodes[node_at(g.heap, p).next].size, 30u);
    EXPECT_EQ(g.heap.check_heap(), nullptr);
}

TEST(ZoheapGuardedOperationsTest, AlignedBlocksGetTheFenceAndTheirLeadsTheFill) {
    guarded_heap g(fence_and_fill);
    g.heap.allocate(0);
    for (const std::uint32_t alignment : {4u, 8u, 16u}) {
        SCOPED_TRACE(alignment);
        void* a = allocate_aligned(g.heap, alignment, 9, "aligned");
        EXPECT_EQ(g.address_of(a) % alignment, 0u);
        EXPECT_EQ(node_at(g.heap, a).guard, node_at(g.heap, a).size - 2 - 9);
        EXPECT_EQ(g.heap.check_heap(), nullptr);
    }
}

// The region is held in released blocks: the aligned allocation lets the oldest go, as a guarded
// allocation does, instead of failing.
TEST(ZoheapGuardedOperationsTest, AnAlignedAllocationLetsHeldBlocksGoBeforeItFails) {
    private_heap p(96, 8);
    ASSERT_TRUE(p.heap.set_guards({0, false, 8}));
    void* blocks[3] = {p.heap.allocate(30), p.heap.allocate(30), p.heap.allocate(30)};
    for (void* b : blocks) {
        p.heap.release(b);
    }
    EXPECT_EQ(p.heap.held_count, 3);
    void* a = allocate_aligned(p.heap, 16, 40);
    EXPECT_EQ(p.address_of(a) % 16, 0u);
    EXPECT_LT(p.heap.held_count, 3);
    EXPECT_EQ(p.heap.check_heap(), nullptr);
}

TEST(ZoheapGuardedOperationsTest, AnAlignedAllocationFindsAWriteIntoThePieceItHandsOut) {
    guarded_heap g(fence_and_fill);
    g.heap.check_every(0);
    void* released = g.heap.allocate(40);
    g.heap.allocate(4);
    g.heap.release(released); // the rover: the next fit begins there
    machine::unchecked_fill(static_cast<char*>(released) + 20, 1, 'z'); // a write after release
    const std::string before = dump_of(g.heap);
    const heap_guard_failure e =
        raised<heap_guard_failure>([&] { allocate_aligned(g.heap, 8, 30); });
    EXPECT_EQ(e.breach.kind, breach_kind::fill);
    EXPECT_EQ(dump_of(g.heap), before);
}

// What an observer was told: the operations counted when each moment came, and the failures.
struct told {
    std::vector<std::uint64_t> moments;
    std::vector<std::string> failures;
};

TEST(ZoheapGuardedOperationsTest, AnObserverSeesEachAsOneOperationAndItsFailure) {
    private_heap p(512, 8);
    told t;
    const heap_observer observer{1,
                                 [](const zoheap&, std::uint64_t n, void* c) {
                                     static_cast<told*>(c)->moments.push_back(n);
                                 },
                                 [](const zoheap&, const error& e, void* c) {
                                     static_cast<told*>(c)->failures.emplace_back(e.text());
                                 },
                                 &t};
    p.heap.observe(&observer);
    void* a = allocate_aligned(p.heap, 16, 10);
    ASSERT_TRUE(resize_in_place(p.heap, a, 40));
    EXPECT_THROW(resize_in_place(p.heap, static_cast<char*>(a) + 2, 4), memory_failure);
    p.heap.release(a);
    p.heap.observe(nullptr);
    EXPECT_EQ(t.moments, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(t.failures, std::vector<std::string>{"memory failure: BadPtr1"});
    EXPECT_EQ(p.heap.operations, 4u); // the checks as you go counted the four too
}

} // namespace
} // namespace zo
