#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include "console/break_flag.hpp"
#include "machine/console.hpp"
#include "machine/memory.hpp"
#include "test/json_report.hpp"
#include "test/r250.hpp"
#include "test/stress.hpp"
#include "zoheap/heap_errors.hpp"

#include <cstdio>
#include <string>

namespace zo {
namespace {

using testing::raised;

using testing::private_heap;

// A host pointer as the JSON gives it, and a block of a pointer's facts.
std::string host_json(std::uint32_t address) {
    char text[32];
    std::snprintf(text, sizeof text, "\"0x%lx\"",
                  static_cast<unsigned long>(machine::host_address(address)));
    return text;
}
std::string block_json(const zoheap& heap, std::int16_t k) {
    const zoheap_node& n = heap.nodes[k];
    return R"({"node":)" + std::to_string(k) + R"(,"address":)" + std::to_string(n.start) +
           R"(,"host":)" + host_json(n.start) + R"(,"status":"in use","size":)" +
           std::to_string(n.size) + R"(,"serial":)" + std::to_string(n.serial) + R"(,"comment":)" +
           (n.comment != nullptr ? "\"" + std::string(n.comment) + "\"" : "null") + "}";
}

// The stress loop on a private heap whose slots the test fills itself.
class TestStressLoopTest : public ::testing::Test {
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

TEST_F(TestStressLoopTest, APendingBreakEndsTheLoopBeforeTheFirstIteration) {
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

TEST_F(TestStressLoopTest, AFailingIterationPrintsASnapshotAndPassesTheErrorOn) {
    private_heap p(20 * 1024, 500); // too small for 300 blocks of up to 199 bytes
    fill(p.heap);
    machine::console_capture capture;
    const memory_error e = raised<memory_error>([&] { stress_loop(p.heap); });
    EXPECT_STREQ(e.file, "zoheap\\zoheap");
    EXPECT_EQ(e.line, 100);
    const std::string out = capture.text();
    EXPECT_EQ(out.rfind("\nafter 0 iterations\nfree list at ", 0), 0u);
    const std::size_t snapshot = out.find("snapshot at point of error:  ");
    ASSERT_NE(snapshot, std::string::npos);
    // The snapshot's dump is the global heap's, which begins with the stream buffer block.
    EXPECT_NE(out.find("free list at ", snapshot), std::string::npos);
    EXPECT_NE(out.find("old-style malloc()", snapshot), std::string::npos);
    forget_all(); // the private heap goes with its region; one slot names a released block
}

// The same failure shown as JSON: the dumps of the iterations, then the snapshot as the dump
// "error" with the iterations completed, the same count the text's snapshot line gives.
TEST_F(TestStressLoopTest, AFailingIterationIsAnErrorDumpInJson) {
    std::string text;
    std::string json_text;
    for (const bool json : {false, true}) {
        private_heap p(20 * 1024, 500);
        fill(p.heap);
        json_report as_json;
        machine::console_capture capture;
        EXPECT_THROW(stress_loop(p.heap, no_iteration_limit,
                                 json ? static_cast<stress_report&>(as_json) : text_output()),
                     memory_error);
        (json ? json_text : text) = capture.text();
        forget_all();
    }
    const std::size_t at = text.find("snapshot at point of error:  ");
    ASSERT_NE(at, std::string::npos);
    const std::string count = text.substr(at + 29, text.find(' ', at + 29) - at - 29);
    const std::size_t last_line = json_text.rfind('\n', json_text.size() - 2) + 1;
    EXPECT_EQ(
        json_text.find(R"({"kind":"dump","dump":"error","iteration":)" + count + ",", last_line),
        last_line);
    EXPECT_EQ(json_text.rfind(R"({"kind":"dump","dump":"iteration","iteration":0,)", 0), 0u);
    EXPECT_EQ(json_text.find("ruler"), std::string::npos); // no ruler was asked for
}

// A test block's header overwritten before the loop: the first operation's check finds it. The
// text report adds one line naming the iteration; the JSON error carries the check's facts and
// those of the damaged header.
TEST_F(TestStressLoopTest, ABrokenHeapFoundByTheChecksNamesItsIterationInTheReports) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json);
        private_heap p(64 * 1024, 500);
        fill(p.heap);
        const std::int16_t k = p.heap.node_of(test_blocks[7]);
        const std::uint32_t header = machine::linear_address(test_blocks[7]) - zoheap::header_size;
        machine::unchecked_store_word(machine::far_pointer_of(header), 0x7777);
        p.heap.check_every(1);
        json_report as_json;
        stress_report& report = json ? static_cast<stress_report&>(as_json) : text_output();
        machine::console_capture capture;
        report.caught_error(
            raised<heap_check_failure>([&] { stress_loop(p.heap, no_iteration_limit, report); }));
        const std::string out = capture.text();
        const std::string node = std::to_string(k);
        if (json) {
            const std::string error = out.substr(out.rfind("{\"kind\":\"error\""));
            EXPECT_NE(error.find(R"("check":{"operation":1,"node":)" + node +
                                 R"(,"verdict":"header does not hold its node","iteration":0}})"),
                      std::string::npos)
                << error;
            EXPECT_NE(error.find(R"("pointer":{"address":)" + std::to_string(header + 2) +
                                 R"(,"host":)" + host_json(header + 2) +
                                 R"(,"header":30583,"named":null,"here":{"node":)" + node + ","),
                      std::string::npos)
                << error;
        } else {
            const std::string tail = "error caught in test block\nheap check failed at operation "
                                     "1: node " +
                                     node +
                                     ", header does not hold its node\nheap first found broken "
                                     "in iteration 0\n";
            ASSERT_GE(out.size(), tail.size());
            EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
        }
        p.heap.check_every(0);
        machine::unchecked_store_word(machine::far_pointer_of(header),
                                      static_cast<std::uint16_t>(k));
        release_all(p.heap);
    }
}

// A refused pointer's facts go into the JSON error, each address with its host pointer; the
// text report keeps its lines as they are.
TEST(TestStressReportTest, ARefusedPointersFactsAreInTheJsonErrorOnly) {
    private_heap p(512, 8);
    void* low = p.heap.allocate(20);
    p.heap.set_comment(low, "writer");
    void* high = p.heap.allocate(20);
    const std::int16_t victim = p.heap.node_of(high);
    const std::uint32_t header = machine::linear_address(high) - zoheap::header_size;
    machine::unchecked_store_word(machine::far_pointer_of(header), 0x7777);
    p.heap.check_every(0);
    const memory_failure e = raised<memory_failure>([&] { p.heap.release(high); });
    {
        machine::console_capture capture;
        text_output().caught_error(e);
        EXPECT_EQ(capture.text(), "\x10"
                                  "error report:  program location zoheap\\zoheap(185)\n"
                                  "error caught in test block\nmemory failure: BadPtr1\n");
    }
    machine::console_capture capture;
    json_report as_json;
    as_json.caught_error(e);
    EXPECT_EQ(capture.text(),
              R"({"kind":"error","module":"zoheap\\zoheap","line":185,"text":"memory failure: )"
              R"(BadPtr1","pointer":{"address":)" +
                  std::to_string(header + 2) + R"(,"host":)" + host_json(header + 2) +
                  R"(,"header":30583,"named":null,"here":)" + block_json(p.heap, victim) +
                  R"(,"below":)" + block_json(p.heap, p.heap.node_of(low)) + "}}\n");
    p.heap.check_every(0);
    machine::unchecked_store_word(machine::far_pointer_of(header),
                                  static_cast<std::uint16_t>(victim));
}

// A guard's finding goes into the JSON error as the member "guard": the block, the first changed
// byte with its host pointer and offset, the bytes found, and for a free block's header the
// block below; a check that a guard's verdict raised carries it beside "check".
TEST(TestStressReportTest, AGuardsFindingIsInTheJsonError) {
    private_heap p(512, 8);
    p.heap.set_guards({0, true, 0});
    void* code = p.heap.allocate(4);
    p.heap.set_comment(code, "code");
    void* next = p.heap.allocate(4);
    p.heap.set_comment(next, "next");
    const std::int16_t freed = p.heap.node_of(next);
    p.heap.release(next);
    const std::uint32_t header = machine::linear_address(next) - zoheap::header_size;
    machine::unchecked_store_word(machine::far_pointer_of(header), 0x4141);
    const std::string guard =
        R"("guard":{"kind":"header","block":{"node":)" + std::to_string(freed) + R"(,"address":)" +
        std::to_string(header) + R"(,"host":)" + host_json(header) + R"(,"status":"free","size":)" +
        std::to_string(p.heap.nodes[freed].size) + R"(,"serial":0,"comment":"next"},"address":)" +
        std::to_string(header) + R"(,"host":)" + host_json(header) +
        R"(,"offset":0,"found":[65,65],"below":)" + block_json(p.heap, p.heap.node_of(code)) + "}";
    for (const std::uint32_t every : {0u, 1u}) {
        SCOPED_TRACE(every);
        p.heap.check_every(every);
        json_report as_json;
        machine::console_capture capture;
        try {
            p.heap.allocate(4);
            ADD_FAILURE() << "nothing raised";
        } catch (const error& e) {
            as_json.caught_error(e);
        }
        const std::string out = capture.text();
        EXPECT_NE(out.find("," + guard + (every != 0 ? R"(,"check":{"operation":1,)" : "}\n")),
                  std::string::npos)
            << out;
    }
    p.heap.check_every(0);
    machine::unchecked_store_word(machine::far_pointer_of(header),
                                  static_cast<std::uint16_t>(freed));
}

} // namespace
} // namespace zo
