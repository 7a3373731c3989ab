// The whole-heap check: its one pass proves sound heaps sound, and every damaged table gets the
// verdict and node of the check as it was before the pass, the ordered walks kept here as the
// reference.
#include "machine/memory_checker.hpp"
#include "support/heap_fixture.hpp"
#include "zoheap/guards.hpp"

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::private_heap;

// The check as it was before the one pass: the node verdicts in table order, the cover, the
// walk along the ring in address order, the walk along the spare list, the guards' checks.
heap_verdict reference_verify(const zoheap& h) {
    std::int32_t spare = 0;
    for (std::int32_t k = 0; k < h.node_capacity; ++k) {
        if (h.nodes[k].prev == -1) {
            ++spare;
            continue;
        }
        const char* verdict = h.check_node(k, h.region_start, h.region_end);
        if (!zoheap::is_ok(verdict)) {
            return {k, verdict};
        }
        if (h.nodes[k].serial != 0 && h.header_at(h.nodes[k].start) != k) {
            return {k, "header does not hold its node"};
        }
    }
    const std::int32_t first = h.first_block();
    if (first == -1 || spare + h.block_count != h.node_capacity) {
        return {-1, "ring does not cover the table"};
    }
    std::uint32_t at = h.region_start;
    std::int32_t last = first;
    std::uint16_t steps = 0;
    bool previous_free = false; // and not held in the quarantine, which keeps it from merging
    for (const std::int16_t k : h.ring()) {
        if (h.nodes[k].start != at) {
            return {k, "ring does not tile the region"};
        }
        const bool mergeable = h.nodes[k].serial == 0 && !held(h.nodes[k]);
        if (previous_free && mergeable) {
            return {k, "free neighbours not merged"};
        }
        previous_free = mergeable;
        at += h.nodes[k].size;
        last = k;
        ++steps;
    }
    if (steps != h.block_count || at != h.region_end || h.nodes[last].next != first) {
        return {last, "ring does not end at the region's end"};
    }
    std::int32_t counted = 0;
    for (std::int32_t q = h.spare_head; q != -1; q = h.nodes[q].next) {
        if (q < 0 || q >= h.node_capacity || h.nodes[q].prev != -1 || h.nodes[q].serial != 0 ||
            ++counted > spare) {
            return {q, "spare list broken"};
        }
    }
    if (counted != spare) {
        return {-1, "spare list broken"};
    }
    return check_guards(h);
}

std::string shown(heap_verdict v) {
    return v.verdict == nullptr ? "sound" : std::to_string(v.node) + ", " + v.verdict;
}

void expect_reference(const zoheap& h, const std::string& what) {
    EXPECT_EQ(shown(h.verify()), shown(reference_verify(h))) << what;
}

void store_header(std::uint32_t start, std::uint16_t word) {
    machine::unchecked_store_word(machine::far_pointer_of(start), word);
}

// Takes the spare list's head out of it, for a damage that puts the node into the ring.
std::int16_t take_spare(zoheap& h) {
    const std::int16_t s = h.spare_head;
    h.spare_head = h.nodes[s].next;
    return s;
}

// A heap of four blocks: "a" (node 1) in use, "b" (node 2) free, "c" (node 3) in use and the free
// remainder (node 0), with four spare nodes; the damages below break it one invariant at a time.
struct four_blocks {
    private_heap p{1024, 8};
    four_blocks() {
        void* a = p.heap.allocate(30);
        void* b = p.heap.allocate(30);
        void* c = p.heap.allocate(30);
        p.heap.set_comment(a, "a");
        p.heap.set_comment(c, "c");
        p.heap.release(b);
        p.heap.check_every(0); // the damage is the check's to find, not the operations'
    }
    zoheap& h = p.heap;
};

// One damage per verdict, with the node it names; the pathological rings (an empty block in a
// cycle of its own, a zero-size block at the region's start) are those the pass cannot prove
// tiled or untiled, so the ordered walks place them.
TEST(ZoheapVerifyTest, EachDamageGetsItsVerdictAndNode) {
    struct damage {
        const char* what;
        void (*inject)(zoheap&);
        std::int32_t node;
        const char* verdict;
    } const cases[] = {
        {"none", [](zoheap&) {}, -1, nullptr},
        {"a start below the region", [](zoheap& h) { h.nodes[1].start -= 2; }, 1, "pointer error"},
        {"a gap after a block", [](zoheap& h) { h.nodes[2].size -= 2; }, 2, "region error"},
        {"a next that points elsewhere, met first at the node after",
         [](zoheap& h) { h.nodes[3].next = 1; }, 0, "back pointer mismatch"},
        {"a next out of the table", [](zoheap& h) { h.nodes[2].next = 99; }, 2, "region error"},
        {"a broken prev", [](zoheap& h) { h.nodes[3].prev = 1; }, 2, "forward pointer mismatch"},
        {"a prev out of the table", [](zoheap& h) { h.nodes[0].prev = 99; }, 0,
         "back pointer mismatch"},
        {"an overwritten header", [](zoheap& h) { store_header(h.nodes[3].start, 0x7777); }, 3,
         "header does not hold its node"},
        {"a free block marked in use, its header another's",
         [](zoheap& h) {
             h.nodes[2].serial = 9;
             store_header(h.nodes[2].start, 5);
         },
         2, "header does not hold its node"},
        {"one block too many counted", [](zoheap& h) { ++h.block_count; }, -1,
         "ring does not cover the table"},
        {"a spare node in use", [](zoheap& h) { h.nodes[h.spare_head].serial = 7; }, 4,
         "spare list broken"},
        {"a spare list in a cycle", [](zoheap& h) { h.nodes[7].next = 4; }, 4, "spare list broken"},
        {"a spare node left out of the list", [](zoheap& h) { h.nodes[6].next = -1; }, -1,
         "spare list broken"},
        {"two free neighbours", [](zoheap& h) { h.nodes[3].serial = 0; }, 3,
         "free neighbours not merged"},
        {"an empty block in a cycle of its own",
         [](zoheap& h) {
             const std::int16_t s = take_spare(h);
             h.nodes[s] = zoheap_node{h.nodes[1].start + 8, 0, nullptr, 0, s, s, 0};
             ++h.block_count;
         },
         1, "ring does not tile the region"},
        {"an empty block at the region's start, the ring's first",
         [](zoheap& h) {
             // Node 1, in use, becomes an empty block that is its own ring; the block that was
             // node 1 goes to a spare node, free, in its place.
             const std::int16_t s = take_spare(h);
             h.nodes[s] = h.nodes[1];
             h.nodes[s].serial = 0;
             h.nodes[h.nodes[s].next].prev = s;
             h.nodes[h.nodes[s].prev].next = s;
             h.nodes[1] = zoheap_node{h.region_start, 0, nullptr, 5, 1, 1, 0};
             ++h.block_count;
         },
         1, "ring does not end at the region's end"},
        {"an empty free block between two others, which the ring may hold",
         [](zoheap& h) {
             const std::int16_t s = take_spare(h);
             h.nodes[s] = zoheap_node{h.nodes[3].start, 0, nullptr, 0, 3, 2, 0};
             h.nodes[2].next = s;
             h.nodes[3].prev = s;
             h.nodes[2].serial = 8;
             store_header(h.nodes[2].start, 2);
             ++h.block_count;
         },
         -1, nullptr},
    };
    for (const damage& c : cases) {
        four_blocks f;
        ASSERT_EQ(f.h.verify().verdict, nullptr);
        ASSERT_EQ(f.h.nodes[1].comment, std::string("a")); // the shape the damages assume
        ASSERT_EQ(f.h.nodes[2].serial, 0);
        c.inject(f.h);
        const heap_verdict v = f.h.verify();
        EXPECT_EQ(shown(v), shown(heap_verdict{c.node, c.verdict})) << c.what;
        expect_reference(f.h, c.what);
    }
}

// A damaged region_end lets a block in use start where its header would reach past simulated
// memory: the check names the header without reading it.
TEST(ZoheapVerifyTest, AHeaderPastTheEndOfMemoryIsNotRead) {
    private_heap p(64, 2);
    p.heap.check_every(0);
    const zoheap before = p.heap;
    const zoheap_node node_before = p.heap.nodes[0];
    p.heap.region_start = machine::memory_size - 1;
    p.heap.region_end = machine::memory_size + 1;
    p.heap.nodes[0] = zoheap_node{p.heap.region_start, 2, nullptr, 1, 0, 0, 0};
    EXPECT_EQ(shown(p.heap.verify()), shown({0, "header does not hold its node"}));
    p.heap = before;
    p.heap.nodes[0] = node_before;
}

// A heap shaped by random operations, some with guards, then damaged at random: a node's field
// set to a value near the right one, to another node's, to a random one or to a link's end marks;
// its guard word; a field of the heap; a block's header; two nodes' entries swapped; a spare node
// put into the ring as an empty block. Each table gets the reference's verdict and node, and
// between them the tables reach every verdict.
class random_damage {
  public:
    explicit random_damage(std::uint32_t seed) : random_(seed) {}

    // One heap in three has guards, so that blocks carry fences, free blocks their fill and the
    // quarantine holds blocks beside free ones.
    void shape(zoheap& h) {
        if (pick(3) == 0) {
            h.set_guards({static_cast<std::uint8_t>(pick(5)), pick(2) == 0,
                          static_cast<std::uint16_t>(pick(4))});
        }
        std::vector<void*> live;
        const int steps = pick(120);
        for (int i = 0; i < steps; ++i) {
            if (live.empty() || pick(3) != 0) {
                try {
                    live.push_back(h.allocate(pick(90)));
                } catch (const error&) {
                }
            } else {
                const std::size_t at = pick(live.size());
                h.release(live[at]);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    }

    void damage(zoheap& h) {
        low_ = h.region_start;
        high_ = h.region_end;
        const int times = 1 + pick(3);
        for (int i = 0; i < times; ++i) {
            damage_once(h);
        }
    }

  private:
    std::uint32_t pick(std::size_t n) { return static_cast<std::uint32_t>(random_() % n); }
    std::int16_t any_node(const zoheap& h) {
        return static_cast<std::int16_t>(pick(h.node_capacity));
    }
    std::int16_t ring_node(const zoheap& h) {
        std::vector<std::int16_t> ring;
        for (std::int16_t k = 0; k < h.node_capacity; ++k) {
            if (h.nodes[k].prev != -1) {
                ring.push_back(k);
            }
        }
        return ring.empty() ? 0 : ring[pick(ring.size())];
    }
    // A link's new value: near the old one, another node, outside the table, the end marks.
    std::int16_t link(const zoheap& h, std::int16_t old) {
        switch (pick(4)) {
        case 0:
            return static_cast<std::int16_t>(old + static_cast<int>(pick(3)) - 1);
        case 1:
            return any_node(h);
        case 2:
            return static_cast<std::int16_t>(h.node_capacity + pick(3));
        default:
            return static_cast<std::int16_t>(-1 - static_cast<int>(pick(2)));
        }
    }
    // An address or size's new value: near the old one, another node's, anything.
    std::uint32_t amount(const zoheap& h, std::uint32_t old, std::uint32_t other) {
        switch (pick(3)) {
        case 0:
            return old + 2 * pick(5) - 4;
        case 1:
            return other;
        default:
            return pick(2) == 0 ? static_cast<std::uint32_t>(random_()) : pick(h.region_end + 8);
        }
    }

    void damage_once(zoheap& h) {
        const std::int16_t k = pick(4) == 0 ? any_node(h) : ring_node(h);
        zoheap_node& n = h.nodes[k];
        const zoheap_node& other = h.nodes[any_node(h)];
        switch (pick(12)) {
        case 0:
            n.start = amount(h, n.start, other.start);
            break;
        case 1:
            n.size = amount(h, n.size, other.size);
            break;
        case 2:
            n.serial = pick(2) == 0 ? 0 : static_cast<std::uint16_t>(1 + pick(9));
            break;
        case 3:
            n.next = link(h, n.next);
            break;
        case 4:
            n.prev = link(h, n.prev);
            break;
        case 5:
            std::swap(n, h.nodes[any_node(h)]);
            break;
        case 6: // a header of the region, if the node's start lies in it
            if (n.start >= low_ && n.start + zoheap::header_size <= high_) {
                store_header(n.start, pick(2) == 0 ? static_cast<std::uint16_t>(random_())
                                                   : static_cast<std::uint16_t>(any_node(h)));
            }
            break;
        case 7:
            h.block_count = static_cast<std::uint16_t>(h.block_count + pick(3) - 1);
            break;
        case 8:
            h.spare_head = link(h, h.spare_head);
            break;
        case 9:
            (pick(2) == 0 ? h.region_start : h.region_end) += 2 * pick(3) - 2;
            break;
        case 10: // a guard word: a fence's count, a mark of the quarantine, none
            n.guard = pick(3) == 0   ? static_cast<std::uint16_t>(pick(5))
                      : pick(2) == 0 ? static_cast<std::uint16_t>(zoheap::held_mark | any_node(h))
                                     : std::uint16_t{0};
            break;
        default: // a spare node into the ring as an empty block at another block's start
            if (h.spare_head >= 0 && h.spare_head < h.node_capacity) {
                const std::int16_t s = take_spare(h);
                const bool own_cycle = pick(2) == 0;
                h.nodes[s] = zoheap_node{
                    n.start, 0, nullptr, 0, own_cycle ? s : k, own_cycle ? s : n.prev, 0};
                if (!own_cycle && n.prev >= 0 && n.prev < h.node_capacity) {
                    h.nodes[n.prev].next = s;
                    n.prev = s;
                }
                ++h.block_count;
            }
            break;
        }
    }

    std::mt19937 random_;
    std::uint32_t low_ = 0; // the region as it was before the damage, where headers may be written
    std::uint32_t high_ = 0;
};

TEST(ZoheapVerifyTest, AgreesWithTheReferenceOnRandomDamagedTables) {
    std::map<std::string, int> verdicts;
    random_damage random(2027);
    for (int trial = 0; trial < 20000; ++trial) {
        private_heap p(64 + 64 * (trial % 40), static_cast<std::uint16_t>(2 + trial % 30));
        p.heap.check_every(0);
        random.shape(p.heap);
        ASSERT_EQ(p.heap.verify().verdict, nullptr) << "trial " << trial;
        random.damage(p.heap);
        const heap_verdict reference = reference_verify(p.heap);
        ASSERT_EQ(shown(p.heap.verify()), shown(reference)) << "trial " << trial;
        ++verdicts[reference.verdict == nullptr ? "sound" : reference.verdict];
    }
    for (const char* verdict :
         {"sound", "pointer error", "region error", "forward pointer mismatch",
          "back pointer mismatch", "header does not hold its node", "ring does not cover the table",
          "ring does not tile the region", "free neighbours not merged",
          "ring does not end at the region's end", "spare list broken", "quarantine broken",
          "fence overwritten", "released block written"}) {
        EXPECT_GT(verdicts[verdict], 0) << verdict;
    }
}

} // namespace
} // namespace zo
