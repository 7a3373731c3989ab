/*
 * Drives allocation, release, comments and table set-up on small private heaps, and reads the node
 * table and heap fields directly to see the effect. An allocation is cut from the low end of a
 * free block and takes its node from the spare list, while a release merges free neighbours and
 * returns the absorbed nodes to that list. Many cases depend on this order: the first block gets
 * node 1, and node 0 stays with the free remainder. The serial counter is shared by the heaps
 * rather than kept in one. Two property tests close the file, one running long random sequences
 * and one damaging a sound heap on purpose.
 */
#include "machine/memory_checker.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include "test/r250.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::private_heap;
using testing::raised;

// The size covers the whole block: the header, the rounding to an even length and any slack left
// unsplit. It can therefore exceed the request by more than the header.
std::uint32_t block_size_of(const zoheap& h, const void* p) {
    return h.nodes[h.node_of(p)].size;
}

// Node 0 is a ring of one, so both its links name itself. Nodes 1 to 5 are chained through next
// and ended by -1; a prev of -1 is what marks a node as spare, since no ring node has it.
TEST(ZoheapTest, InitLeavesOneFreeBlockAndAnAscendingSpareList) {
    private_heap p(1024, 6);
    const zoheap& h = p.heap;
    EXPECT_EQ(h.block_count, 1);
    EXPECT_EQ(h.spare_head, 1);
    EXPECT_EQ(h.rover, 0);
    EXPECT_EQ(h.split_slack, 4);
    EXPECT_EQ(h.region_end - h.region_start, 1024u);
    EXPECT_EQ(h.nodes[0].start, p.start());
    EXPECT_EQ(h.nodes[0].next, 0);
    EXPECT_EQ(h.nodes[0].prev, 0);
    for (int k = 1; k < 6; ++k) {
        EXPECT_EQ(h.nodes[k].prev, -1);
        EXPECT_EQ(h.nodes[k].next, k < 5 ? k + 1 : -1);
    }
}

TEST(ZoheapTest, InitRefusesTablesOutsideTwoTo32767NodesAndForeignRegions) {
    zoheap h{};
    // The vector is larger than any count tried below, so each refusal comes from the count or the
    // region and never from too little storage behind the table.
    std::vector<zoheap_node> nodes(40000);
    void* region = global_heap.allocate(64);
    char host[64];
    EXPECT_FALSE(h.init(nodes.data(), 1, region, 64));
    EXPECT_FALSE(h.init(nodes.data(), 0, region, 64));
    EXPECT_FALSE(h.init(nodes.data(), 32768, region, 64)); // index 32768 would read as -32768
    EXPECT_FALSE(h.init(nodes.data(), 40000, region, 64));
    EXPECT_FALSE(h.init(nodes.data(), 2, host, 64));
    // The region would begin 16 bytes below the end of simulated memory and run 32, so its last 16
    // bytes would lie outside.
    EXPECT_FALSE(h.init(nodes.data(), 2, machine::far_pointer_of(machine::memory_size - 16), 32));
    EXPECT_EQ(h.nodes, nullptr);
    global_heap.release(region);
}

// A request of 0 makes a block of just the 2-byte header, so 32766 splits use up the 32766 spare
// nodes but only 65532 of the 131068 bytes. Split k takes node k at offset 2 * (k - 1), which puts
// node 32766 at 2 * 32765. The next request fails for want of a node, not of space.
TEST(ZoheapTest, ATableOf32767NodesServesSplitsUpToItsLastNode) {
    private_heap p(4 * 32767, 32767);
    for (std::int32_t k = 1; k < 32767; ++k) {
        p.heap.allocate(0);
    }
    EXPECT_EQ(p.heap.spare_head, -1);
    EXPECT_EQ(p.heap.nodes[32766].start, p.start() + 2 * 32765);
    EXPECT_EQ(raised<memory_failure>([&] { p.heap.allocate(0); }).code, EmptyList);
    EXPECT_EQ(p.heap.check_heap(), nullptr);
}

// The request is rounded up to an even number and 2 bytes are added for the header: 99 becomes
// 100, then 102. The region is large enough that each case is split, so no slack hides in the
// sizes.
TEST(ZoheapTest, BlockSizeIsHeaderPlusEvenRequest) {
    struct {
        std::uint32_t request;
        std::uint32_t block;
    } const cases[] = {{0, 2}, {1, 4}, {2, 4}, {3, 6}, {99, 102}, {102, 104}};
    for (const auto& c : cases) {
        private_heap p(1024, 4);
        void* b = p.heap.allocate(c.request);
        EXPECT_EQ(block_size_of(p.heap, b), c.block) << c.request;
        EXPECT_EQ(p.address_of(b), p.start() + 2);
    }
}

TEST(ZoheapTest, AllocationWritesTheNodeIntoTheHeaderAndCountsSerials) {
    private_heap p(1024, 4);
    // The counter is global and earlier tests have moved it, so the test compares serials with
    // each other and not with fixed numbers.
    const std::uint16_t before = alloc_serial;
    void* a = p.heap.allocate(10);
    void* b = p.heap.allocate(10);
    EXPECT_EQ(p.heap.header_of(b), p.heap.node_of(b));
    EXPECT_EQ(p.heap.nodes[p.heap.node_of(b)].serial,
              static_cast<std::uint16_t>(p.heap.nodes[p.heap.node_of(a)].serial + 1));
    EXPECT_NE(before, alloc_serial);
}

TEST(ZoheapTest, SplitSlackDecidesBetweenWholeAndSplitBlocks) {
    // A 30-byte region: a 26-byte request (28-byte block) leaves 2 bytes, so the whole block goes;
    // a 22-byte request (24-byte block) leaves 6, so the block is split.
    {
        private_heap p(30, 4);
        void* b = p.heap.allocate(26);
        EXPECT_EQ(block_size_of(p.heap, b), 30u);
        EXPECT_EQ(p.heap.block_count, 1);
    }
    {
        private_heap p(30, 4);
        void* b = p.heap.allocate(22);
        EXPECT_EQ(block_size_of(p.heap, b), 24u);
        EXPECT_EQ(p.heap.block_count, 2);
        // After a split the rover stands on the free remainder, here 30 - 24 = 6 bytes.
        EXPECT_EQ(p.heap.nodes[p.heap.rover].size, 6u);
    }
}

TEST(ZoheapTest, WholeBlockStartsWithoutCommentSplitBlockToo) {
    private_heap p(64, 4);
    void* a = p.heap.allocate(10);
    p.heap.set_comment(a, "first");
    // The released block merges with the remainder above it, and the merged block keeps the
    // released block's node. That is why the comment is still found at the rover.
    p.heap.release(a);
    EXPECT_STREQ(p.heap.nodes[p.heap.rover].comment, "first"); // the free block keeps it
    // 62 bytes and the header fill the region exactly, so the free block's own node is handed out.
    // Its old comment has to be cleared, or the new block would appear under the name \"first\".
    void* whole = p.heap.allocate(62);
    EXPECT_EQ(p.heap.nodes[p.heap.node_of(whole)].comment, nullptr);
    p.heap.release(whole);
    void* split = p.heap.allocate(4);
    EXPECT_EQ(p.heap.nodes[p.heap.node_of(split)].comment, nullptr);
}

TEST(ZoheapTest, EmptySpareListFailsOnlyWhenTheChosenBlockMustBeSplit) {
    // Two nodes: the ring holds one used block and one free block, no spare node is left.
    private_heap p(64, 2);
    void* a = p.heap.allocate(20); // 22 bytes; 42 free
    EXPECT_EQ(p.heap.spare_head, -1);
    // The 12-byte block would leave 30 of the 42 bytes, more than the slack of 4, so a split is
    // required and there is no node for it.
    const memory_failure e = raised<memory_failure>([&] { p.heap.allocate(10); });
    EXPECT_EQ(e.code, EmptyList);
    EXPECT_EQ(e.line, 122);
    EXPECT_STREQ(e.file, "zoheap\\zoheap");
    void* b = p.heap.allocate(38); // 40-byte block from 42: handed out whole
    EXPECT_EQ(block_size_of(p.heap, b), 42u);
    p.heap.release(a);
    p.heap.release(b);
    EXPECT_EQ(p.heap.block_count, 1);
}

// 63 rounds up to 64 and the header makes it 66, two more than the region holds. The error carries
// this rounded size, not the caller's 63.
TEST(ZoheapTest, NoFitRaisesMemoryErrorWithTheRoundedSize) {
    private_heap p(64, 4);
    const memory_error e = raised<memory_error>([&] { p.heap.allocate(63); });
    EXPECT_EQ(e.size, 66);
    EXPECT_EQ(e.line, 100);
    EXPECT_STREQ(e.file, "zoheap\\zoheap");
    EXPECT_EQ(p.heap.block_count, 1);
}

// Rounding and adding the header would overflow 32 bits: 0xFFFFFFFD and 0xFFFFFFFE would come out
// as 0, and 0xFFFFFFFF as 2, which looks like the smallest valid block. 0xFFFFFFFC gives
// 0xFFFFFFFE without wrapping and simply finds no block that large.
TEST(ZoheapTest, RequestsWhoseRoundedSizeWouldWrapFail) {
    private_heap p(64, 4);
    for (std::uint32_t n : {0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        EXPECT_THROW(p.heap.allocate(n), memory_error) << n;
    }
    EXPECT_THROW(p.heap.allocate(0xFFFFFFFCu), memory_error); // fits 32 bits, but no block
    EXPECT_EQ(p.heap.block_count, 1);
}

TEST(ZoheapTest, BadPointersAreRejectedWithTheirCodeAndLine) {
    private_heap p(256, 8);
    void* a = p.heap.allocate(20);
    void* b = p.heap.allocate(20);
    char host_byte = 0;
    // The header lies 2 bytes below the pointer, which decides the edge cases: for address 1 it
    // would begin below address 0, and for region_end + 2 it would begin exactly at the region's
    // end.
    struct {
        const char* what;
        void* pointer;
    } const bad1[] = {
        {"middle of a block", static_cast<char*>(a) + 4},
        {"odd address", static_cast<char*>(a) + 1},
        {"host memory", &host_byte},
        {"simulated memory outside the region", machine::far_pointer_of(0x100)},
        {"offset that would wrap below the memory", machine::far_pointer_of(1)},
        {"last byte of the memory", machine::far_pointer_of(machine::memory_size - 1)},
        {"region end", machine::far_pointer_of(p.heap.region_end + 2)},
    };
    for (const auto& c : bad1) {
        // This copies the heap's own fields but only the pointer to the node table, so it can show
        // a change of rover or count, not one inside a node.
        const zoheap before = p.heap;
        const memory_failure r = raised<memory_failure>([&] { p.heap.release(c.pointer); });
        EXPECT_EQ(r.code, BadPtr1) << c.what;
        // The line tells which operation refused: release reports 185 for BadPtr1 and 186 for
        // BadPtr2, set_comment 222 and 223.
        EXPECT_EQ(r.line, 185) << c.what;
        const memory_failure s =
            raised<memory_failure>([&] { p.heap.set_comment(c.pointer, "x"); });
        EXPECT_EQ(s.code, BadPtr1) << c.what;
        EXPECT_EQ(s.line, 222) << c.what;
        EXPECT_EQ(p.heap.rover, before.rover) << c.what;
        EXPECT_EQ(p.heap.block_count, before.block_count) << c.what;
    }
    p.heap.release(b);
    p.heap.release(a);
}

// The header left in a released block still names its node. If that node still starts at the
// block, its serial of 0 gives BadPtr2; if a merge has moved the node's start, pointer and node no
// longer agree and the answer is BadPtr1.
TEST(ZoheapTest, DoubleReleaseIsBadPtr2OrBadPtr1AfterAMerge) {
    private_heap p(256, 8);
    void* a = p.heap.allocate(10);
    void* b = p.heap.allocate(10);
    void* c = p.heap.allocate(10);
    p.heap.release(b); // its node keeps its start: the free block is b's own
    memory_failure e = raised<memory_failure>([&] { p.heap.release(b); });
    EXPECT_EQ(e.code, BadPtr2);
    EXPECT_EQ(e.line, 186);
    e = raised<memory_failure>([&] { p.heap.set_comment(b, "x"); });
    EXPECT_EQ(e.code, BadPtr2);
    EXPECT_EQ(e.line, 223);

    p.heap.release(a);
    p.heap.release(c); // merges b's free block (and a's) into c's node, which starts lower now
    e = raised<memory_failure>([&] { p.heap.release(c); });
    EXPECT_EQ(e.code, BadPtr1);
    EXPECT_EQ(p.heap.block_count, 1);
}

// A block whose free node a later release absorbs: the retired node keeps the block's start and
// serial 0, so the pointer is still BadPtr2, and nothing changes.
TEST(ZoheapTest, DoubleReleaseAfterItsNodeWasRetiredIsBadPtr2) {
    private_heap p(256, 8);
    void* a = p.heap.allocate(10);
    void* b = p.heap.allocate(10);
    void* c = p.heap.allocate(10);
    const std::int16_t kb = p.heap.node_of(b);
    p.heap.release(b);
    p.heap.release(a); // a's node absorbs b's free block; b's node goes to the spare list
    ASSERT_EQ(p.heap.spare_head, kb);
    const zoheap before = p.heap;
    // The heap copy shares the node table, so the retired node needs a copy of its own for the
    // comparison below.
    const zoheap_node retired = p.heap.nodes[kb];
    memory_failure e = raised<memory_failure>([&] { p.heap.release(b); });
    EXPECT_EQ(e.code, BadPtr2);
    EXPECT_EQ(e.line, 186);
    e = raised<memory_failure>([&] { p.heap.set_comment(b, "x"); });
    EXPECT_EQ(e.code, BadPtr2);
    EXPECT_EQ(e.line, 223);
    EXPECT_EQ(p.heap.spare_head, before.spare_head);
    EXPECT_EQ(p.heap.rover, before.rover);
    EXPECT_EQ(p.heap.block_count, before.block_count);
    const zoheap_node& after = p.heap.nodes[kb];
    EXPECT_EQ(after.start, retired.start);
    EXPECT_EQ(after.serial, 0);
    EXPECT_EQ(after.next, retired.next);
    EXPECT_EQ(after.prev, -1);
    EXPECT_EQ(p.heap.check_heap(), nullptr);
    p.heap.release(c);
}

// A header forged at the old start of a node retired by a merge names a spare node, whose serial
// is 0: BadPtr2, like any free block. A spare node that was never used starts nowhere: BadPtr1.
TEST(ZoheapTest, HeaderNamingASpareNodeIsBadPtr2AtItsOldStartAndBadPtr1Elsewhere) {
    private_heap p(256, 8);
    void* a = p.heap.allocate(10);
    void* b = p.heap.allocate(10);
    const std::int16_t kb = p.heap.node_of(b);
    // The two 12-byte blocks put the remainder at offset 24, and its retired node keeps that start
    // although b's node now covers the space.
    p.heap.release(b); // b merges with the free remainder, whose node retires
    const std::int16_t retired = p.heap.spare_head;
    ASSERT_NE(retired, kb);
    const std::int16_t never_used = p.heap.nodes[retired].next;
    // Writes a header word by hand and releases the pointer just above it. The word lands inside a
    // free block, where no header is checked, so the heap still checks sound afterwards.
    const auto forge = [&](std::uint32_t header, std::int16_t index) {
        machine::unchecked_store_word(machine::far_pointer_of(header),
                                      static_cast<std::uint16_t>(index));
        return raised<memory_failure>(
                   [&] { p.heap.release(machine::far_pointer_of(header + zoheap::header_size)); })
            .code;
    };
    EXPECT_EQ(forge(p.heap.nodes[retired].start, retired), BadPtr2);
    EXPECT_EQ(forge(p.heap.nodes[retired].start, never_used), BadPtr1);
    EXPECT_EQ(p.heap.check_heap(), nullptr);
    p.heap.release(a);
}

TEST(ZoheapTest, ReleasingNullDoesNothing) {
    private_heap p(64, 4);
    const zoheap before = p.heap;
    p.heap.release(nullptr);
    EXPECT_EQ(p.heap.rover, before.rover);
    EXPECT_EQ(p.heap.block_count, 1);
}

// The ring is circular, so the last block's next is the first block although they are at opposite
// ends of the region. Merging them would give a block whose bytes are not contiguous. The sizes 12
// + 12 + 12 + 24 fill the 60 bytes, leaving no free remainder to blur the counts.
TEST(ZoheapTest, ReleaseMergesBothNeighboursButNotAcrossTheWrap) {
    private_heap p(60, 8);
    void* a = p.heap.allocate(10);
    void* b = p.heap.allocate(10);
    void* c = p.heap.allocate(10);
    void* d = p.heap.allocate(22); // 24 bytes: the region is full, d is the last block
    EXPECT_EQ(p.heap.block_count, 4);
    p.heap.release(a);
    p.heap.release(d); // first and last are free but not neighbours: no merge across the wrap
    EXPECT_EQ(p.heap.block_count, 4);
    p.heap.release(c); // merges with d
    EXPECT_EQ(p.heap.block_count, 3);
    p.heap.release(b); // merges with a before and c+d after
    EXPECT_EQ(p.heap.block_count, 1);
    EXPECT_EQ(p.heap.nodes[p.heap.rover].size, 60u);
    EXPECT_EQ(p.heap.nodes[p.heap.rover].start, p.start());
}

TEST(ZoheapTest, ReleasingEverythingInAnyOrderLeavesOneFreeBlock) {
    r250_init();
    for (int round = 0; round < 20; ++round) {
        private_heap p(4096, 64);
        std::vector<void*> blocks;
        for (int i = 0; i < 40; ++i) {
            // Requests stay below 60, so a block is at most 62 bytes and forty take at most 2480
            // of the 4096. With 64 nodes as well, none of these allocations can fail.
            blocks.push_back(p.heap.allocate(r250_next() % 60));
        }
        // Shuffles the blocks from the back, swapping each with one at or before its place, so
        // that releases meet free neighbours on either side, both or neither.
        for (std::size_t i = blocks.size(); i > 1; --i) {
            std::swap(blocks[i - 1], blocks[r250_next() % i]);
        }
        for (void* b : blocks) {
            p.heap.release(b);
        }
        EXPECT_EQ(p.heap.block_count, 1);
        // check_node returns a text for a sound node too, unlike check_heap, which returns null.
        // The one remaining node is also the last in the ring.
        EXPECT_STREQ(p.heap.check_node(p.heap.rover, p.heap.region_start, p.heap.region_end),
                     "OK (last node)");
        EXPECT_EQ(p.heap.nodes[p.heap.rover].size, 4096u);
    }
}

// Serial 0 marks a free block, so the counter has to skip it when it wraps. It advances before
// use: from 65534 the first block gets 65535 and the second 1.
TEST(ZoheapTest, TheSerialAfter65535IsOne) {
    private_heap p(64, 4);
    alloc_serial = 65534;
    void* a = p.heap.allocate(2);
    void* b = p.heap.allocate(2);
    EXPECT_EQ(p.heap.nodes[p.heap.node_of(a)].serial, 65535);
    EXPECT_EQ(p.heap.nodes[p.heap.node_of(b)].serial, 1);
}

TEST(ZoheapTest, NextFitStartsAtTheRover) {
    private_heap p(256, 8);
    void* a = p.heap.allocate(10);
    void* b = p.heap.allocate(10);
    void* c = p.heap.allocate(10);
    p.heap.release(a); // rover at a's free block
    p.heap.release(c); // merges with the tail; rover there
    // The 6-byte block would also fit a's 12-byte hole, so its address shows where the search
    // began. A search from the region's start would have placed it below b.
    void* d = p.heap.allocate(4);
    EXPECT_GT(p.address_of(d), p.address_of(b)); // taken from the rover's block, not a's hole
    p.heap.release(b);
    p.heap.release(d);
}

} // namespace
} // namespace zo

namespace zo {
namespace {

// Random sequences of allocations, comments, releases and misuse on a small heap: after every step
// the heap checks sound, and a rejected pointer changes nothing.
TEST(ZoheapPropertyTest, RandomOperationsKeepTheHeapSound) {
    // Three draws in eight allocate and two release, so live blocks tend to pile up until space or
    // the 48 nodes run out, and both kinds of refusal are accepted below.
    r250_init();
    private_heap p(8192, 48);
    zoheap& h = p.heap;
    std::vector<void*> live;
    // Compares the fields that an allocation or release would move; the check after each step
    // covers the nodes themselves.
    const auto unchanged = [&](const zoheap& before) {
        return before.rover == h.rover && before.block_count == h.block_count &&
               before.spare_head == h.spare_head;
    };
    for (int step = 0; step < 200000; ++step) {
        const std::uint16_t r = r250_next();
        const std::uint16_t pick = live.empty() ? 0 : r250_next() % live.size();
        switch (r % 8) {
        case 0:
        case 1:
        case 2:
            try {
                // The pointer is stored only once allocate has returned, so a refused request
                // leaves the list of live blocks as it was.
                live.push_back(h.allocate(r250_next() % 300));
            } catch (const memory_error&) {
            } catch (const memory_failure& e) {
                ASSERT_EQ(e.code, EmptyList);
            }
            break;
        case 3:
        case 4:
            if (!live.empty()) {
                h.release(live[pick]);
                live.erase(live.begin() + pick);
            }
            break;
        case 5:
            if (!live.empty()) {
                h.set_comment(live[pick], "comment");
            }
            break;
        case 6: // a middle or odd pointer that is no live block's
            if (!live.empty()) {
                const zoheap before = h;
                char* bad = static_cast<char*>(live[pick]) + 1 + r250_next() % 7;
                // Small blocks make this possible: a request of 4 gives a 6-byte block, so 6 bytes
                // past its pointer is the pointer of the block above, which may be live and valid.
                if (std::find(live.begin(), live.end(), bad) != live.end()) {
                    break;
                }
                EXPECT_THROW(h.release(bad), memory_failure);
                ASSERT_TRUE(unchanged(before));
            }
            break;
        case 7: { // a pointer anywhere in simulated memory
            const zoheap before = h;
            void* anywhere = machine::far_pointer_of((std::uint32_t{r250_next()} << 4) | (r % 16));
            if (std::find(live.begin(), live.end(), anywhere) == live.end()) {
                EXPECT_THROW(h.set_comment(anywhere, "x"), memory_failure);
                ASSERT_TRUE(unchanged(before));
            }
            break;
        }
        }
        const char* problem = h.check_heap();
        ASSERT_EQ(problem, nullptr) << problem << " at step " << step;
    }
    // The list holds just the blocks still in use, so releasing them must merge everything back
    // into one block.
    for (void* b : live) {
        h.release(b);
    }
    EXPECT_EQ(h.block_count, 1);
    EXPECT_EQ(h.check_heap(), nullptr);
}

// Two allocations give nodes 1 and 2 in use, node 0 as the free remainder and nodes 3 to 7 spare,
// and the damages rely on these numbers. Only the presence of a verdict is tested here, not its
// text.
TEST(ZoheapPropertyTest, CheckHeapNamesEachBrokenInvariant) {
    struct {
        const char* what;
        void (*inject)(zoheap&);
    } const cases[] = {
        {"shifted start", [](zoheap& h) { h.nodes[1].start += 2; }},
        {"overwritten size", [](zoheap& h) { h.nodes[2].size = 3; }},
        {"broken link", [](zoheap& h) { h.nodes[1].next = 1; }},
        {"lost spare", [](zoheap& h) { h.nodes[h.spare_head].next = h.spare_head; }},
        {"spare in use", [](zoheap& h) { h.nodes[h.spare_head].serial = 7; }},
        {"unmerged free neighbours",
         [](zoheap& h) {
             // Clearing the serials by hand skips the merge that release would do, leaving nodes
             // 1, 2 and 0 as three adjoining free blocks.
             h.nodes[1].serial = 0;
             h.nodes[2].serial = 0;
         }},
        {"wrong count", [](zoheap& h) { ++h.block_count; }},
    };
    for (const auto& c : cases) {
        private_heap p(1024, 8);
        p.heap.allocate(10);
        p.heap.allocate(10);
        // The heap must check sound before the damage, so that a verdict afterwards can only come
        // from the injected change.
        ASSERT_EQ(p.heap.check_heap(), nullptr);
        c.inject(p.heap);
        EXPECT_NE(p.heap.check_heap(), nullptr) << c.what;
    }
}

} // namespace
} // namespace zo
