// A heap's observer: told before every n-th operation and of each failure an operation raises,
// with the checks as you go and the guards still doing their part, and nothing after it is gone.
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include "except/error_classes.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/heap_observer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zo {
namespace {

struct seen {
    std::vector<std::uint64_t> moments;
    std::vector<std::uint16_t> block_counts; // the heap as each moment found it
    std::vector<std::string> failures;
};

void note_moment(const zoheap& heap, std::uint64_t operation, void* context) {
    auto& s = *static_cast<seen*>(context);
    s.moments.push_back(operation);
    s.block_counts.push_back(heap.block_count);
}

void note_failure(const zoheap&, const error& e, void* context) {
    static_cast<seen*>(context)->failures.emplace_back(e.text());
}

TEST(ZoheapHeapObserverTest, EveryNthOperationAndEachFailureAreTold) {
    for (const bool guarded : {false, true}) {
        SCOPED_TRACE(guarded);
        testing::private_heap p(4096, 32);
        if (guarded) {
            ASSERT_TRUE(p.heap.set_guards({4, true, 2}));
        }
        seen s;
        const heap_observer o{3, note_moment, note_failure, &s};
        p.heap.observe(&o);
        void* a = p.heap.allocate(10); // 1
        void* b = p.heap.allocate(20); // 2
        p.heap.set_comment(b, "b");    // 3
        p.heap.release(a);             // 4: told of the heap after 3, two blocks and the rest
        EXPECT_EQ(testing::raised<memory_failure>([&] { p.heap.release(a); }).code, BadPtr2); // 5
        void* c = p.heap.allocate(30);                                                        // 6
        p.heap.set_comment(c, "c"); // 7: told of the heap after 6
        EXPECT_EQ(s.moments, (std::vector<std::uint64_t>{3, 6}));
        EXPECT_EQ(s.block_counts.front(), 3);
        EXPECT_EQ(s.failures, std::vector<std::string>{"memory failure: BadPtr2"});
        EXPECT_EQ(p.heap.watched & zoheap::watch_observer, zoheap::watch_observer);
        // The guards and the checks as you go keep their bits beside the observer's.
        EXPECT_EQ((p.heap.watched & zoheap::watch_guards) != 0, guarded);
        EXPECT_NE(p.heap.watched & zoheap::watch_checks, 0);
        p.heap.observe(nullptr);
        p.heap.release(b);
        p.heap.release(c);
        EXPECT_EQ(s.moments.size(), 2u);
        EXPECT_EQ(p.heap.watched & zoheap::watch_observer, 0);
    }
}

// A failure of the check before an operation is one the observer is told of too.
TEST(ZoheapHeapObserverTest, ACheckAsYouGoThatFailsIsTold) {
    testing::private_heap p(4096, 32);
    void* a = p.heap.allocate(10);
    seen s;
    const heap_observer o{1000, note_moment, note_failure, &s};
    p.heap.observe(&o);
    p.heap.check_every(1);
    p.heap.nodes[p.heap.node_of(a)].size += 2; // its end no longer meets the next block's start
    EXPECT_THROW(p.heap.allocate(4), heap_check_failure);
    ASSERT_EQ(s.failures.size(), 1u);
    EXPECT_EQ(s.failures[0].rfind("heap check failed at operation 1: node ", 0), 0u)
        << s.failures[0];
    p.heap.nodes[p.heap.node_of(a)].size -= 2;
    p.heap.observe(nullptr);
    p.heap.release(a);
}

} // namespace
} // namespace zo
