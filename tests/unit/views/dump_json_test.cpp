/*
 * Checks the JSON form of a heap dump by comparing text captured from the console. A helper opens
 * an object, lets the dump add its members, closes it and returns the line. One test compares the
 * whole line for a known heap, the other looks only for the verdicts of a ring with one broken
 * link.
 */
#include "support/fixed_heap.hpp"

#include "views/dump_json.hpp"

namespace zo {
namespace {

using testing::fixed_heap;

// The capture must exist before the line is written and be read only after end(), so the text
// includes the closing brace and newline.
std::string json_dump(const zoheap& heap) {
    machine::console_capture capture;
    json_line line;
    line.begin_object();
    dump_json(heap, line);
    line.end_object().end();
    return capture.text();
}

// The heap of the text dump's golden file dump_mixed.txt, as JSON: the same nodes in the same
// order, and the statistics of its two blocks in use and two free ones.
TEST(ViewsDumpJsonTest, TheDumpCarriesTheStatisticsAndEveryRingNode) {
    fixed_heap f;
    void* a = f.heap.allocate(102);
    f.heap.set_comment(a, "original");
    // A request for 0 bytes still takes a block of 2, the header alone.
    f.heap.allocate(0);
    void* c = f.heap.allocate(7);
    f.heap.set_comment(c, "this is a use comment");
    // Block 2, still in use, keeps the freed 104 bytes from merging with the free rest, so two
    // free blocks remain; the comment survives the release.
    f.heap.release(a);
    // Each term is a request plus its 2-byte header, rounded up to even: 102 gives 104, 0 gives 2,
    // 7 gives 10.
    const std::uint32_t top = fixed_heap::base + 104 + 2 + 10;
    const std::uint32_t rest = fixed_heap::size - 116;
    const std::string expected =
        R"j({"free_list":4,"rover":1,"statistics":{"blocks_in_use":2,"bytes_in_use":12,)j"
        R"j("free_blocks":2,"free_bytes":)j" +
        std::to_string(rest + 104) + R"j(,"largest_free":)j" + std::to_string(rest) +
        R"j(,"fragmentation":0.002,"ring_nodes":4,"spare_nodes":4,"lowest_spare":4,"comments":[)j"
        R"j({"comment":"this is a use comment","blocks":1,"bytes":10},)j"
        R"j({"comment":null,"blocks":1,"bytes":2}],"other":{"blocks":0,"bytes":0}},"nodes":[)j"
        R"j({"node":0,"address":)j" +
        std::to_string(top) + R"j(,"status":"free","size":)j" + std::to_string(rest) +
        R"j(,"serial":0,"next":1,"prev":3,"verdict":"OK (last node)","comment":null},)j"
        R"j({"node":1,"address":131072,"status":"free","size":104,"serial":0,"next":2,"prev":0,)j"
        R"j("verdict":"OK (first node)","comment":"original"},)j"
        R"j({"node":2,"address":131176,"status":"in use","size":2,"serial":2,"next":3,"prev":1,)j"
        R"j("verdict":"OK","comment":null},)j"
        R"j({"node":3,"address":131178,"status":"in use","size":10,"serial":3,"next":0,)j"
        R"j("prev":2,"verdict":"OK","comment":"this is a use comment"}]})j"
        "\n";
    EXPECT_EQ(json_dump(f.heap), expected);
}

TEST(ViewsDumpJsonTest, ADamagedNodeShowsItsVerdict) {
    fixed_heap f;
    f.heap.allocate(10);
    f.heap.allocate(10);
    // Node 1 still has next 2, but node 2 now points back to 0, whose next is 1: one bad link
    // shows at both nodes.
    f.heap.nodes[2].prev = 0;
    const std::string out = json_dump(f.heap);
    EXPECT_NE(out.find(R"j("node":1,)j"), std::string::npos);
    EXPECT_NE(out.find(R"j("verdict":"forward pointer mismatch")j"), std::string::npos);
    EXPECT_NE(out.find(R"j("prev":0,"verdict":"back pointer mismatch")j"), std::string::npos);
}

} // namespace
} // namespace zo
