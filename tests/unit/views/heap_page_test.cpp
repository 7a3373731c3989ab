// The page of a run as the program records it: what it keeps of a run that ends with an error,
// and the data text that no byte of a comment can break out of.
#include "support/fixed_heap.hpp"
#include "support/heap_fixture.hpp"

#include "machine/console.hpp"
#include "machine/memory_checker.hpp"
#include "test/page_report.hpp"
#include "test/r250.hpp"
#include "test/stress.hpp"
#include "views/heap_page.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace zo {
namespace {

// Stress loops that fail: on a heap too small for its blocks, and on a heap whose checks as you go
// find a test block's header overwritten. The page keeps every dump to the snapshot, which is its
// last kept dump, and the error's report exactly as the text prints it, the check's line too.
TEST(ViewsHeapPageTest, ARunThatEndsWithAnErrorKeepsTheSnapshotAndTheTextsReport) {
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        testing::private_heap p(checked ? 64 * 1024 : 20 * 1024, 500);
        r250_init();
        for (void*& block : test_blocks) {
            block = p.heap.allocate(r250_next() % 100);
        }
        const std::int16_t k = p.heap.node_of(test_blocks[7]);
        const std::uint32_t header = machine::linear_address(test_blocks[7]) - zoheap::header_size;
        if (checked) {
            machine::unchecked_store_word(machine::far_pointer_of(header), 0x7777);
            p.heap.check_every(1);
        }
        heap_page page(test_blocks);
        page_report report(text_output(), page);
        machine::console_capture capture;
        try {
            stress_loop(p.heap, no_iteration_limit, report);
            ADD_FAILURE() << "the loop ended without an error";
        } catch (const error& e) {
            report.caught_error(e);
        }
        page.finish();
        const std::string out = capture.text();
        if (checked) {
            p.heap.check_every(0);
            machine::unchecked_store_word(machine::far_pointer_of(header),
                                          static_cast<std::uint16_t>(k));
        }
        for (void*& block : test_blocks) {
            block = nullptr; // the private heap goes with its region
        }
        ASSERT_GE(page.statistics().dumps(), 2u);
        const std::vector<const page_dump*> kept = page.kept_dumps();
        EXPECT_EQ(kept.front()->moment, dump_moment::iteration);
        const page_dump& last = *kept.back();
        EXPECT_EQ(last.moment, dump_moment::error);
        EXPECT_NE(
            out.find("snapshot at point of error:  " + std::to_string(last.at) + " iterations\n"),
            std::string::npos);
        EXPECT_EQ(last.number, page.statistics().dumps() - 1);
        const std::size_t report_at = out.find("\x10"
                                               "error report:  ");
        ASSERT_NE(report_at, std::string::npos);
        ASSERT_TRUE(page.error_report().has_value());
        EXPECT_EQ(page.error_report()->report, out.substr(report_at));
        EXPECT_EQ(page.error_report()->dump, last.number);
        const std::vector<page_fact>& facts = page.error_report()->facts;
        if (checked) { // the header of block k overwritten: the blocks there, then the check's node
            ASSERT_EQ(facts.size(), 4u);
            EXPECT_STREQ(facts[0].role, "below");
            EXPECT_STREQ(facts[1].role, "here");
            EXPECT_EQ(facts[1].block->node, k);
            EXPECT_STREQ(facts[3].role, "check");
            EXPECT_EQ(facts[3].node, k);
        } else {
            EXPECT_TRUE(facts.empty()); // out of memory points at no block
        }
        EXPECT_EQ(out.find("heap first found broken in iteration 0\n") != std::string::npos,
                  checked);
    }
}

// A comment of '<', quotes, a backslash and code page 437 bytes: the data text escapes them, so
// the page's element of data ends where the template ends it, and the characters are the PC's.
TEST(ViewsHeapPageTest, TheDataEscapesEveryByteThatCouldBreakThePage) {
    testing::fixed_heap f;
    void* block = f.heap.allocate(10);
    f.heap.set_comment(block, "</script> \"q\" \\ \x81\x10");
    heap_page page({});
    page.describe_run({"heaptest", "1", {{"language file", "</script>.lng"}}, {"--html", "<a"}});
    page.record(f.heap, dump_moment::start, 0);
    const std::string data = page.data();
    EXPECT_EQ(data.find('<'), std::string::npos) << data;
    EXPECT_NE(data.find(R"("\u003c/script> \"q\" \\ \u00fc\u25ba")"), std::string::npos) << data;
    EXPECT_NE(data.find(R"(["language file","\u003c/script>.lng"])"), std::string::npos) << data;
    const std::string html = page.html();
    EXPECT_NE(html.find("<script type=\"application/json\" id=\"heap-data\">" + data + "</script>"),
              std::string::npos);
    EXPECT_EQ(html.find("@HEAP_DATA@"), std::string::npos);
}

// The numbers of the dumps a page kept, in order.
std::vector<std::uint64_t> kept_numbers(const heap_page& page) {
    std::vector<std::uint64_t> numbers;
    for (const page_dump* d : page.kept_dumps()) {
        numbers.push_back(d->number);
    }
    return numbers;
}

// The stress test's run: the start and the final dump always, the loop's dumps from the first at
// the fewest power-of-two step that keeps at most 256, its last one only if no dump follows it.
// A recorder's run: its moments so, and its last one always.
TEST(ViewsHeapPageTest, TheKeptDumpsAreTheAlwaysKeptOnesAndAnEvenSampleOfTheOthers) {
    testing::fixed_heap f;
    heap_page run({});
    run.record(f.heap, dump_moment::start, 0);
    for (std::uint64_t i = 0; i < 600; ++i) {
        run.record(f.heap, dump_moment::iteration, 1024 * i);
    }
    run.record(f.heap, dump_moment::final, 1024 * 599);
    std::vector<std::uint64_t> want{0};
    for (std::uint64_t i = 0; i < 600; i += 4) {
        want.push_back(1 + i);
    }
    want.push_back(601);
    run.finish();
    EXPECT_EQ(kept_numbers(run), want);
    EXPECT_EQ(run.kept_dumps()[1]->at, 0u);
    EXPECT_EQ(run.kept_dumps()[2]->at, 4096u);

    heap_page recorded({}, page_colouring::comments, "moments");
    for (std::uint64_t i = 0; i < 300; ++i) {
        recorded.record(f.heap, dump_moment::record, i, "moment " + std::to_string(i));
    }
    recorded.finish();
    want.clear();
    for (std::uint64_t i = 0; i < 300; i += 2) {
        want.push_back(i);
    }
    want.push_back(299);
    EXPECT_EQ(kept_numbers(recorded), want);
    EXPECT_EQ(recorded.kept_dumps().back()->label, "moment 299");
}

// A heap of many blocks: the kept dumps hold at most the blocks the page allows, sampled evenly.
TEST(ViewsHeapPageTest, TheKeptDumpsOfALargeHeapStayWithinTheirBlocks) {
    testing::private_heap p(60000, 4000);
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i) {
        blocks.push_back(p.heap.allocate(20));
    }
    p.heap.check_every(0); // 300 records of 2000 blocks need no check each
    heap_page page({});
    for (std::uint64_t i = 0; i < 300; ++i) {
        page.record(p.heap, dump_moment::record, i);
    }
    page.finish();
    std::size_t held = 0;
    std::vector<std::uint64_t> want;
    for (const page_dump* d : page.kept_dumps()) {
        held += d->blocks.size();
    }
    for (std::uint64_t i = 0; i < 300; i += 8) { // 2001 blocks a dump: 65 of them fit
        want.push_back(i);
    }
    want.push_back(299);
    EXPECT_LE(held, heap_page::kept_block_limit + 2001);
    EXPECT_EQ(kept_numbers(page), want);
    for (void* b : blocks) {
        p.heap.release(b);
    }
}

// A damage is listed with the dump it first appeared in, which the page keeps however its sample
// thins out later; the dumps count their damaged nodes.
TEST(ViewsHeapPageTest, ADamageIsListedAndItsFirstDumpKept) {
    testing::fixed_heap f;
    f.heap.check_every(0); // the damage is on purpose
    void* a = f.heap.allocate(10);
    void* b = f.heap.allocate(10);
    heap_page page({});
    for (std::uint64_t i = 0; i < 2000; ++i) {
        if (i == 333) {
            f.nodes[f.heap.node_of(b)].prev = f.heap.node_of(b); // b's back link names itself
        }
        page.record(f.heap, dump_moment::iteration, i);
    }
    page.finish();
    const std::vector<page_damage>& damage = page.damage().damages();
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_EQ(damage[0].node, f.heap.node_of(a));
    EXPECT_STREQ(damage[0].verdict, "forward pointer mismatch");
    EXPECT_EQ(damage[1].node, f.heap.node_of(b));
    EXPECT_STREQ(damage[1].verdict, "back pointer mismatch");
    EXPECT_EQ(damage[0].dump, 333u);
    const std::vector<std::uint64_t> kept = kept_numbers(page);
    EXPECT_NE(std::find(kept.begin(), kept.end(), 333u), kept.end());
    EXPECT_EQ(page.statistics().series(run_series::damaged).back().most, 2u);
    for (const page_dump* d : page.kept_dumps()) {
        EXPECT_EQ(d->damaged, d->number >= 333 ? 2u : 0u) << d->number;
    }
    f.nodes[f.heap.node_of(b)].prev = f.heap.node_of(a);
    f.heap.release(b);
    f.heap.release(a);
}

} // namespace
} // namespace zo
