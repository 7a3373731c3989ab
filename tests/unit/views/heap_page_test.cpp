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

#include <string>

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
        ASSERT_GE(page.moments().size(), 2u);
        EXPECT_EQ(page.moments().front().moment, dump_moment::iteration);
        const page_moment& last = page.moments().back();
        EXPECT_EQ(last.moment, dump_moment::error);
        EXPECT_NE(out.find("snapshot at point of error:  " + std::to_string(last.iterations) +
                           " iterations\n"),
                  std::string::npos);
        EXPECT_EQ(page.kept_dumps().back()->number, page.moments().size() - 1);
        const std::size_t report_at = out.find("\x10"
                                               "error report:  ");
        ASSERT_NE(report_at, std::string::npos);
        ASSERT_TRUE(page.error_report().has_value());
        EXPECT_EQ(*page.error_report(), out.substr(report_at));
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
    page.record(f.heap, dump_moment::start, 0);
    const std::string data = page.data();
    EXPECT_EQ(data.find('<'), std::string::npos) << data;
    EXPECT_NE(data.find(R"("\u003c/script> \"q\" \\ \u00fc\u25ba")"), std::string::npos) << data;
    const std::string html = page.html();
    EXPECT_NE(html.find("<script type=\"application/json\" id=\"heap-data\">" + data + "</script>"),
              std::string::npos);
    EXPECT_EQ(html.find("@HEAP_DATA@"), std::string::npos);
}

} // namespace
} // namespace zo
