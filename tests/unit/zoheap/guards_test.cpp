// The heap's guards: the faults a diagnostic heap is asked to find, each found by its guard at the
// operation that meets it (or by the next check as you go) with a report that names the block;
// and how the fence, the fill and the quarantine keep the heap they guard.
#include "machine/memory_checker.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"
#include "zoheap/aligned.hpp"
#include "zoheap/guards.hpp"
#include "zoheap/heap_errors.hpp"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::private_heap;
using testing::raised;

// An address as the reports name it: its five hex digits and the host pointer a debugger shows.
std::string at(std::uint32_t a) {
    char text[48];
    std::snprintf(text, sizeof text, "%05lx (0x%lx)", static_cast<unsigned long>(a),
                  static_cast<unsigned long>(machine::host_address(a)));
    return text;
}

// The bytes from linear address a on, as a report shows them: " 78 f7".
std::string bytes_at(std::uint32_t a, std::uint32_t count) {
    std::string shown;
    for (std::uint32_t i = 0; i < count; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, " %02x",
                      unsigned{machine::unchecked_load_byte(machine::far_pointer_of(a + i))});
        shown += text;
    }
    return shown;
}

// A program's stray write, made as the program would make it but unseen by a memory checker.
void poke(void* p, std::ptrdiff_t offset, unsigned char byte) {
    machine::unchecked_fill(static_cast<unsigned char*>(p) + offset, 1, byte);
}

// A program with a memory bug, on a heap of its own with guards and no checks as you go.
struct guarded_program {
    private_heap p{1024, 16};
    void* a = nullptr;
    void* b = nullptr;

    explicit guarded_program(heap_guards guards) {
        p.heap.check_every(0);
        EXPECT_TRUE(p.heap.set_guards(guards));
    }
    void* commented(std::uint32_t n, const char* comment) {
        void* block = p.heap.allocate(n);
        p.heap.set_comment(block, comment);
        return block;
    }
    std::uint32_t address(const void* user, std::ptrdiff_t offset = 0) const {
        return machine::linear_address(user) + static_cast<std::uint32_t>(offset);
    }
    // The node whose block starts at the header in front of `user`, in use or free.
    std::int16_t node_at(const void* user) const {
        for (std::int16_t k = 0; k < p.heap.node_capacity; ++k) {
            if (p.heap.nodes[k].prev != -1 &&
                p.heap.nodes[k].start + zoheap::header_size == address(user)) {
                return k;
            }
        }
        return -1;
    }
    // A block in the dump's notation, as reports name it.
    std::string block(std::int16_t k) const {
        const zoheap_node& n = p.heap.nodes[k];
        return std::to_string(k) + ": " + at(n.start) + (n.serial != 0 ? " + " : " - ") +
               std::to_string(n.size) + " serial " + std::to_string(n.serial) + " \"" + n.comment +
               "\"";
    }
};

// One fault of the table: the guards that find it, the program's steps up to it (they answer the
// operation that must meet it), the line of the raise and what what() must name, worked out from
// the heap as the steps leave it, and the verdict of a check as you go (null: the heap is sound).
struct fault_case {
    const char* fault;
    heap_guards guards;
    std::function<std::function<void()>(guarded_program&)> plant;
    std::int16_t line;
    std::function<std::string(guarded_program&)> names;
    const char* verdict;
};

const fault_case fault_table[] = {
    {"a 1-byte overrun of an odd-sized block, found at its release",
     {4, false, 0},
     [](guarded_program& g) {
         g.a = g.commented(5, "odd");
         poke(g.a, 5, 'x');
         return [&g] { g.p.heap.release(g.a); };
     },
     190,
     [](guarded_program& g) {
         return "fence of " + g.block(g.node_at(g.a)) + " changed at " + at(g.address(g.a, 5)) +
                ", 0 bytes past the request's end: found 78 f7 f7 f7 f7";
     },
     "fence overwritten"},
    {"a 1-byte overrun into a free neighbour, found when it is handed out",
     {0, true, 0},
     [](guarded_program& g) {
         g.a = g.commented(4, "writer");
         g.b = g.commented(4, "released");
         g.p.heap.release(g.b);
         poke(g.a, 4, 0); // the NUL of a 4-byte text in a block of 4
         return [&g] { g.p.heap.allocate(4); };
     },
     132,
     [](guarded_program& g) {
         const std::int16_t k = g.node_at(g.b);
         return "header of free block " + g.block(k) + " changed at " + at(g.address(g.a, 4)) +
                ": found" + bytes_at(g.address(g.a, 4), 2) + "; the block below is " +
                g.block(g.node_at(g.a));
     },
     "free block's header does not hold its node"},
    {"a write after free, found when the memory is handed out again",
     {0, true, 0},
     [](guarded_program& g) {
         g.a = g.commented(20, "stale");
         g.p.heap.release(g.a);
         poke(g.a, 3, 'x');
         return [&g] { g.p.heap.allocate(20); };
     },
     132,
     [](guarded_program& g) {
         return "free block " + g.block(g.node_at(g.a)) + " changed at " + at(g.address(g.a, 3)) +
                ", 3 bytes past its user pointer: found 78 f5 f5 f5 f5 " + "f5 f5 f5";
     },
     "released block written"},
    {"a write into a block the quarantine holds, found as a release lets it go",
     {0, true, 1},
     [](guarded_program& g) {
         g.a = g.commented(20, "stale");
         g.b = g.commented(20, "other");
         g.p.heap.release(g.a);
         poke(g.a, 3, 'x');
         return [&g] { g.p.heap.release(g.b); };
     },
     191,
     [](guarded_program& g) {
         return "free block " + g.block(g.node_at(g.a)) + " changed at " + at(g.address(g.a, 3)) +
                ", 3 bytes past its user pointer: found 78 f5 f5 f5 f5 " + "f5 f5 f5";
     },
     "released block written"},
    {"a double free after the memory was reused, found at the stale free",
     {0, false, 16},
     [](guarded_program& g) {
         g.a = g.commented(20, "first");
         g.p.heap.release(g.a);
         g.b = g.commented(20, "second");
         return [&g] { g.p.heap.release(g.a); };
     },
     186,
     [](guarded_program& g) {
         return "at " + at(g.address(g.a)) + ": header " + std::to_string(g.node_at(g.a)) +
                " names no block in use";
     },
     nullptr},
    // The two that need no guard: the reports name the block whose header was written, then the
    // block below it, the likely writer.
    {"an overrun over the header of the block above, found at its release or by the checks",
     {0, false, 0},
     [](guarded_program& g) {
         g.a = g.commented(6, "code");
         g.b = g.commented(10, "next");
         for (int i = 0; i < 8; ++i) {
             poke(g.a, i, static_cast<unsigned char>("ABCDEFG"[i])); // 8 bytes into a block of 6
         }
         return [&g] { g.p.heap.release(g.b); };
     },
     185,
     [](guarded_program& g) {
         return "; the block here is " + g.block(g.node_at(g.b)) + "; the block below is " +
                g.block(g.node_at(g.a));
     },
     "header does not hold its node"},
    {"a write before a block's user bytes, a[-1] = x, found at its release or by the checks",
     {0, false, 0},
     [](guarded_program& g) {
         g.b = g.commented(20, "below");
         g.a = g.commented(20, "victim");
         poke(g.a, -1, 'x');
         return [&g] { g.p.heap.release(g.a); };
     },
     185,
     [](guarded_program& g) {
         return "; the block here is " + g.block(g.node_at(g.a)) + "; the block below is " +
                g.block(g.node_at(g.b));
     },
     "header does not hold its node"},
};

// What the operation that met a fault raised, copied as it was caught.
struct caught {
    bool raised = false;
    std::int16_t line = 0;
    std::string file;
    std::string what;
    const char* verdict = nullptr; // a check's
};

caught meeting(const std::function<void()>& operation) {
    caught c;
    try {
        operation();
    } catch (const heap_check_failure& e) {
        c = {true, e.line, e.file, e.what(), e.verdict};
    } catch (const error& e) {
        c = {true, e.line, e.file, e.what(), nullptr};
    }
    return c;
}

// Each fault is found by its guard at the operation that meets it, before that operation changes
// anything; with checks as you go, by the check before the next operation, naming the same bytes.
TEST(ZoheapGuardsFaultTableTest, EachGuardFindsItsFaultAndNamesTheBlock) {
    for (const bool checks : {false, true}) {
        for (const fault_case& c : fault_table) {
            SCOPED_TRACE(std::string(c.fault) + (checks ? ", checks as you go on" : ""));
            guarded_program g(c.guards);
            const std::function<void()> meet = c.plant(g);
            const std::string names = c.names(g);
            g.p.heap.check_every(checks ? 1 : 0);
            const std::vector<zoheap_node> before(g.p.heap.nodes,
                                                  g.p.heap.nodes + g.p.heap.node_capacity);
            const bool by_check = checks && c.verdict != nullptr;
            const caught e = meeting(meet);
            ASSERT_TRUE(e.raised);
            EXPECT_EQ(e.line, by_check ? 260 : c.line);
            EXPECT_EQ(e.file, "zoheap\\zoheap");
            EXPECT_NE(e.what.find(names), std::string::npos) << e.what << "\nnot naming\n" << names;
            EXPECT_STREQ(e.verdict, by_check ? c.verdict : nullptr);
            EXPECT_EQ(
                std::memcmp(before.data(), g.p.heap.nodes, before.size() * sizeof(zoheap_node)), 0)
                << "the operation that met the fault changed the table";
        }
    }
}

TEST(ZoheapGuardsFaultTableTest, TheTextsNameTheNodeAndTheKindOfBreach) {
    guarded_program g({4, true, 0});
    g.a = g.commented(5, "odd");
    poke(g.a, 6, 0);
    const heap_guard_failure e =
        raised<heap_guard_failure>([&] { g.p.heap.set_comment(g.a, "changed"); });
    EXPECT_EQ(e.line, 226); // set_comment checks the fence too
    EXPECT_EQ(std::string(e.text()),
              "guard failure: fence of node " + std::to_string(g.node_at(g.a)) + " overwritten");
    EXPECT_EQ(e.breach.offset, 1u);
    EXPECT_STREQ(g.p.heap.nodes[g.node_at(g.a)].comment, "odd");
}

// A fenced block's size: the request, then at least the fence, with bit 0 cleared; every byte past
// the request is fence, and the guard word counts them.
TEST(ZoheapGuardsFenceTest, EveryBytePastTheRequestIsFence) {
    const struct {
        std::uint8_t fence;
        std::uint32_t request;
        std::uint32_t block;
    } cases[] = {{1, 5, 8},  {1, 6, 10},  {4, 0, 6},   {4, 1, 8},
                 {4, 5, 12}, {16, 1, 20}, {16, 0, 18}, {0, 5, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fence) + " after " + std::to_string(c.request));
        private_heap p(256, 4);
        ASSERT_TRUE(p.heap.set_guards({c.fence, true, 0})); // fill: guarded with fence 0 too
        void* user = p.heap.allocate(c.request);
        const zoheap_node& n = p.heap.nodes[p.heap.node_of(user)];
        EXPECT_EQ(n.size, c.block);
        const std::uint32_t fence = c.fence == 0 ? 0 : c.block - 2 - c.request;
        EXPECT_EQ(n.guard, fence);
        std::string pattern;
        for (std::uint32_t i = 0; i < fence; ++i) {
            pattern += " f7";
        }
        EXPECT_EQ(bytes_at(p.address_of(user) + c.request, fence), pattern);
        p.heap.release(user);
    }
}

TEST(ZoheapGuardsFenceTest, ABlockHandedOutWholeHasItsExtraBytesAsFence) {
    private_heap p(256, 4);
    ASSERT_TRUE(p.heap.set_guards({2, false, 0}));
    void* a = p.heap.allocate(10); // 14 bytes
    void* b = p.heap.allocate(40);
    p.heap.release(a);
    void* c = p.heap.allocate(6); // takes a's 14 bytes whole: 6 past the request
    ASSERT_EQ(c, a);
    const zoheap_node& n = p.heap.nodes[p.heap.node_of(c)];
    EXPECT_EQ(n.size, 14u);
    EXPECT_EQ(n.guard, 6);
    p.heap.check_every(0); // the release is to find it
    poke(c, 11, 'x');      // in the extra bytes
    EXPECT_EQ(raised<heap_guard_failure>([&] { p.heap.release(c); }).breach.offset, 5u);
    poke(c, 11, zoheap::fence_byte);
    p.heap.release(c);
    p.heap.release(b);
}

TEST(ZoheapGuardsFenceTest, ARequestTooLargeForTheFenceIsRefusedUnwrapped) {
    private_heap p(256, 4);
    ASSERT_TRUE(p.heap.set_guards({16, false, 0}));
    EXPECT_EQ(raised<memory_error>([&] { p.heap.allocate(0xFFFFFFFCu - 15); }).size,
              static_cast<std::int32_t>(0xFFFFFFFCu - 15));
    EXPECT_FALSE(p.heap.set_guards({17, false, 0}));
    EXPECT_FALSE(p.heap.set_guards({0, false, 32768}));
    EXPECT_EQ(p.heap.guards.fence, 16); // a refused setting changes nothing
}

// Fill: a released block's bytes after its header are fill; a merge fills the headers it absorbs
// and writes the merged block's node into its header; a split writes the remainder's.
TEST(ZoheapGuardsFillTest, FreeBlocksHoldTheirNodeAndTheFillAfterIt) {
    private_heap p(256, 8);
    void* before = p.heap.allocate(10); // allocated without fill: switched on later
    ASSERT_TRUE(p.heap.set_guards({0, true, 0}));
    const std::int16_t remainder = p.heap.rover;
    EXPECT_EQ(p.heap.header_at(p.heap.nodes[remainder].start), remainder); // filled at the switch
    void* a = p.heap.allocate(10);
    void* b = p.heap.allocate(10);
    EXPECT_EQ(p.heap.header_at(p.heap.nodes[remainder].start), remainder); // written at the split
    p.heap.release(before);
    p.heap.release(b); // merges with the remainder: its header becomes fill
    p.heap.release(a); // merges with both
    ASSERT_EQ(p.heap.block_count, 1);
    const std::int16_t k = p.heap.rover;
    EXPECT_EQ(p.heap.header_at(p.start()), k);
    EXPECT_EQ(
        machine::unchecked_mismatch(machine::far_pointer_of(p.start() + 2), 254, zoheap::fill_byte),
        254u);
    EXPECT_EQ(p.heap.check_heap(), nullptr);
}

// Quarantine: a released block is held, free in the dump, until K later releases; then it merges
// with its neighbours that are not held.
TEST(ZoheapGuardsQuarantineTest, AHeldBlockWaitsForKLaterReleasesThenMerges) {
    private_heap p(512, 16);
    ASSERT_TRUE(p.heap.set_guards({0, false, 2}));
    void* blocks[5];
    std::int16_t node[5];
    for (int i = 0; i < 5; ++i) {
        blocks[i] = p.heap.allocate(20);
        node[i] = p.heap.node_of(blocks[i]);
    }
    p.heap.release(blocks[0]);
    p.heap.release(blocks[1]);
    EXPECT_EQ(p.heap.held_count, 2);
    EXPECT_EQ(p.heap.held_oldest, node[0]);
    EXPECT_EQ(p.heap.nodes[node[0]].serial, 0); // free, as the dump shows it
    void* other = p.heap.allocate(20);
    EXPECT_NE(other, blocks[0]);
    EXPECT_NE(other, blocks[1]);
    EXPECT_EQ(p.heap.check_heap(), nullptr); // two free neighbours held: sound
    p.heap.release(blocks[2]);               // the third release lets the first go, alone
    EXPECT_EQ(p.heap.held_oldest, node[1]);
    EXPECT_FALSE(held(p.heap.nodes[node[0]]));
    EXPECT_EQ(p.heap.nodes[node[0]].size, 22u);
    p.heap.release(blocks[3]); // lets the second go: it absorbs the first
    EXPECT_EQ(p.heap.held_count, 2);
    EXPECT_EQ(p.heap.nodes[node[1]].start, p.start());
    EXPECT_EQ(p.heap.nodes[node[1]].size, 44u);
    EXPECT_EQ(p.heap.nodes[node[0]].prev, -1);     // retired
    ASSERT_TRUE(p.heap.set_guards({0, false, 0})); // lets the rest go at once
    EXPECT_EQ(p.heap.held_count, 0);
    EXPECT_EQ(p.heap.held_oldest, -1);
    p.heap.release(blocks[4]);
    p.heap.release(other);
    EXPECT_EQ(p.heap.block_count, 1);
    EXPECT_EQ(p.heap.check_heap(), nullptr);
}

// A quarantine never makes a request fail that the heap could serve without it: held blocks go,
// oldest first, until it can; with none left, the plain failures.
TEST(ZoheapGuardsQuarantineTest, AnExhaustedHeapLetsHeldBlocksGoBeforeItFails) {
    private_heap p(256, 6);
    ASSERT_TRUE(p.heap.set_guards({0, false, 100}));
    std::vector<void*> taken;
    for (int i = 0; i < 5; ++i) {
        taken.push_back(p.heap.allocate(40)); // five nodes of six, the last one the remainder
    }
    for (void* b : taken) {
        p.heap.release(b);
    }
    EXPECT_EQ(p.heap.held_count, 5);
    void* big = p.heap.allocate(200); // nothing fits until the held blocks merge
    EXPECT_EQ(p.heap.held_count, 0);
    EXPECT_EQ(raised<memory_error>([&] { p.heap.allocate(200); }).size, 202);
    p.heap.release(big); // held
    std::vector<void*> small;
    const memory_failure e = raised<memory_failure>([&] {
        for (;;) {
            small.push_back(p.heap.allocate(2));
        }
    });
    EXPECT_EQ(e.code, EmptyList);
    EXPECT_EQ(p.heap.held_count, 0); // the held block went first
    EXPECT_EQ(small.size(), 4u);
    for (void* b : small) {
        p.heap.release(b);
    }
    EXPECT_EQ(p.heap.check_heap(), nullptr);
}

// A held block that an allocation lets go, plain or aligned, has its fill checked first: a write
// into it is named as a write into that block, not into the free block it would merge into.
TEST(ZoheapGuardsQuarantineTest, AnAllocationThatLetsAWrittenHeldBlockGoNamesIt) {
    for (const std::uint32_t alignment : {2u, 16u}) {
        SCOPED_TRACE(alignment);
        guarded_program g({0, true, 100});
        g.a = g.commented(40, "stale");
        g.b = g.commented(40, "next");
        g.p.heap.release(g.a);
        g.p.heap.release(g.b);
        poke(g.a, 30, 'x');
        const std::string names = "free block " + g.block(g.node_at(g.a)) + " changed at " +
                                  at(g.address(g.a, 30)) + ", 30 bytes past its user pointer";
        const std::vector<zoheap_node> before(g.p.heap.nodes,
                                              g.p.heap.nodes + g.p.heap.node_capacity);
        const heap_guard_failure e = raised<heap_guard_failure>([&] {
            // More than the region's free block holds: only the held blocks, merged, could.
            alignment == 2 ? g.p.heap.allocate(990) : allocate_aligned(g.p.heap, alignment, 970);
        });
        EXPECT_EQ(e.line, 132);
        EXPECT_NE(std::string(e.what()).find(names), std::string::npos) << e.what();
        EXPECT_EQ(std::memcmp(before.data(), g.p.heap.nodes, before.size() * sizeof(zoheap_node)),
                  0);
    }
}

// Each guard covers the blocks after it is set: a block keeps the fence it was given, and a heap
// whose guards are all off, with no fence or held block left, takes the plain path again.
TEST(ZoheapGuardsSettingTest, BlocksKeepWhatTheyHadAndTheHeapReturnsToThePlainPath) {
    private_heap p(256, 8);
    p.heap.check_every(0);
    void* plain = p.heap.allocate(5);
    ASSERT_TRUE(p.heap.set_guards({4, false, 0}));
    void* fenced = p.heap.allocate(5);
    ASSERT_TRUE(p.heap.set_guards({}));
    EXPECT_NE(p.heap.watched, 0); // the fenced block's release must check it
    poke(plain, 5, 'x');
    p.heap.release(plain); // had no fence
    poke(fenced, 5, 'x');
    EXPECT_EQ(raised<heap_guard_failure>([&] { p.heap.release(fenced); }).breach.kind,
              breach_kind::fence);
    poke(fenced, 5, zoheap::fence_byte);
    p.heap.release(fenced);
    ASSERT_TRUE(p.heap.set_guards({}));
    EXPECT_EQ(p.heap.watched, 0);
}

// The whole-heap check's verdicts for damage to what the guards keep, after the structural
// checks, and the breach its failure carries.
TEST(ZoheapGuardsCheckTest, EachDamageGivesItsVerdictOnItsNode) {
    struct damage_case {
        const char* damage;
        std::function<std::int32_t(guarded_program&)> make; // answers the node it is about
        const char* verdict;
        breach_kind breach;
    };
    const damage_case cases[] = {
        {"a fence byte changed",
         [](guarded_program& g) {
             poke(g.a, 7, 0);
             return g.node_at(g.a);
         },
         "fence overwritten", breach_kind::fence},
        {"a guard word longer than the block",
         [](guarded_program& g) {
             g.p.heap.nodes[g.node_at(g.a)].guard = 200;
             return g.node_at(g.a);
         },
         "fence outside the block", breach_kind::none},
        {"a byte of a free block",
         [](guarded_program& g) {
             poke(g.b, 0, 0);
             return g.node_at(g.b);
         },
         "released block written", breach_kind::fill},
        {"a free block's header",
         [](guarded_program& g) {
             machine::unchecked_store_word(static_cast<char*>(g.b) - 2, 0x1234);
             return g.node_at(g.b);
         },
         "free block's header does not hold its node", breach_kind::header},
        {"a held block's link",
         [](guarded_program& g) {
             g.p.heap.nodes[g.node_at(g.b)].guard = zoheap::held_mark | 9000;
             return -1;
         },
         "quarantine broken", breach_kind::none},
        {"a held count too low",
         [](guarded_program& g) {
             g.p.heap.held_count = 0;
             return -1;
         },
         "quarantine broken", breach_kind::none},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.damage);
        guarded_program g({4, true, 4});
        g.a = g.commented(5, "fenced");
        g.b = g.commented(30, "held");
        void* above = g.commented(10, "above");
        g.p.heap.release(g.b);
        ASSERT_EQ(g.p.heap.check_heap(), nullptr);
        const std::int32_t k = c.make(g);
        const heap_verdict v = g.p.heap.verify();
        EXPECT_EQ(v.node, k);
        EXPECT_STREQ(v.verdict, c.verdict);
        g.p.heap.check_every(1);
        const heap_check_failure e = raised<heap_check_failure>([&] { g.p.heap.release(above); });
        EXPECT_EQ(e.breach.kind, c.breach);
        EXPECT_EQ(std::string(e.what()).find('\n') != std::string::npos,
                  c.breach != breach_kind::none);
    }
}

} // namespace
} // namespace zo
