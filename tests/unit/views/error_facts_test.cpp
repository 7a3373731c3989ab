// What an error's report points at, as the page marks it: the likely culprit's block first, then
// the refused pointer; a check's node; a guard's block; nothing for running out of memory.
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include "except/error_classes.hpp"
#include "machine/memory.hpp"
#include "views/error_facts.hpp"
#include "zoheap/heap_errors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zo {
namespace {

// The roles of the facts and the node each names (-1 for none).
std::vector<std::string> roles_of(const error& e) {
    std::vector<std::string> roles;
    for (const page_fact& f : facts_of_error(e)) {
        const std::int32_t node = f.block ? f.block->node : f.node;
        roles.push_back(std::string(f.role) + " " + std::to_string(node));
    }
    return roles;
}

TEST(ViewsErrorFactsTest, EachErrorPointsAtWhatItsReportNames) {
    testing::private_heap p(4096, 32);
    p.heap.check_every(0); // the damage below is on purpose
    void* a = p.heap.allocate(10);
    void* b = p.heap.allocate(10);
    const std::int16_t ka = p.heap.node_of(a);
    const std::int16_t kb = p.heap.node_of(b);
    const std::string below_a = "below " + std::to_string(ka);

    // b's header overwritten from a: the writer below, the block at the header, the pointer.
    const std::uint32_t header = machine::linear_address(b) - zoheap::header_size;
    machine::unchecked_store_word(machine::far_pointer_of(header), 0x5151);
    const memory_failure overwritten = testing::raised<memory_failure>([&] { p.heap.release(b); });
    EXPECT_EQ(roles_of(overwritten),
              (std::vector<std::string>{below_a, "here " + std::to_string(kb), "pointer -1"}));
    EXPECT_EQ(facts_of_error(overwritten)[2].address, machine::linear_address(b));
    // The whole-heap check names the same blocks, then its node.
    p.heap.check_every(1);
    const heap_check_failure header_check =
        testing::raised<heap_check_failure>([&] { p.heap.allocate(2); });
    EXPECT_EQ(roles_of(header_check),
              (std::vector<std::string>{below_a, "here " + std::to_string(kb), "pointer -1",
                                        "check " + std::to_string(kb)}));
    p.heap.check_every(0);
    machine::unchecked_store_word(machine::far_pointer_of(header), static_cast<std::uint16_t>(kb));

    // A second release: the released block at the header comes first.
    void* d = p.heap.allocate(10);
    const std::int16_t kd = p.heap.node_of(d);
    void* e = p.heap.allocate(10); // keeps d's release from merging it away
    p.heap.release(d);
    const memory_failure twice = testing::raised<memory_failure>([&] { p.heap.release(d); });
    EXPECT_EQ(roles_of(twice).front(), "here " + std::to_string(kd));
    p.heap.release(e);

    // A whole-heap check: the node it found broken.
    p.heap.nodes[ka].size += 2;
    p.heap.check_every(1);
    const heap_check_failure check =
        testing::raised<heap_check_failure>([&] { p.heap.release(b); });
    EXPECT_EQ(roles_of(check), (std::vector<std::string>{"check " + std::to_string(check.node)}));
    p.heap.check_every(0);
    p.heap.nodes[ka].size -= 2;

    // A fence overwritten: the guarded block.
    ASSERT_TRUE(p.heap.set_guards({4, false, 0}));
    auto* fenced = static_cast<unsigned char*>(p.heap.allocate(6));
    machine::unchecked_store_word(fenced + 6, 0);
    const heap_guard_failure guard =
        testing::raised<heap_guard_failure>([&] { p.heap.release(fenced); });
    EXPECT_EQ(roles_of(guard),
              (std::vector<std::string>{"guarded " + std::to_string(p.heap.node_of(fenced))}));

    // Out of memory points at no block.
    const memory_error none = testing::raised<memory_error>([&] { p.heap.allocate(100000); });
    EXPECT_TRUE(facts_of_error(none).empty());
}

} // namespace
} // namespace zo
