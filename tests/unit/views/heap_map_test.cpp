#include "support/fixed_heap.hpp"

#include "views/heap_map.hpp"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zo {
namespace {

using testing::fixed_heap;

// A row's runs as (offset, kind) pairs.
std::vector<std::pair<std::uint32_t, block_kind>> runs_of(const map_row& row) {
    std::vector<std::pair<std::uint32_t, block_kind>> runs;
    for (const std::uint32_t run : row.runs) {
        runs.emplace_back(run >> 2, static_cast<block_kind>(run & 3));
    }
    return runs;
}

using enum block_kind;

// Three 1024-byte blocks, the first and the third the test's, then the free rest.
class ViewsHeapMapTest : public ::testing::Test {
  protected:
    ViewsHeapMapTest() {
        for (void*& block : blocks) {
            block = f.heap.allocate(1022);
        }
        slots = {blocks[0], blocks[2]};
    }
    fixed_heap f;
    std::array<void*, 3> blocks{};
    std::array<void*, 2> slots{};
};

TEST_F(ViewsHeapMapTest, ARowHoldsTheRegionAsRunsOfTestOwnAndFreeBlocks) {
    f.heap.release(blocks[2]); // its slot now names a released block: free, not the test's
    heap_map map(slots);
    map.record(f.heap, dump_moment::iteration, 1024);
    const std::vector<const map_row*> rows = map.drawn_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->iterations, 1024u);
    EXPECT_EQ(rows[0]->moment, dump_moment::iteration);
    const std::vector<std::pair<std::uint32_t, block_kind>> expected = {
        {0, test_block}, {1024, own_block}, {2048, free_block}};
    EXPECT_EQ(runs_of(*rows[0]), expected);
}

TEST_F(ViewsHeapMapTest, ARingThatBreaksOffLeavesTheRestUndescribed) {
    f.heap.nodes[f.heap.node_of(blocks[1])].size += 2; // the third block no longer follows it
    heap_map map(slots);
    map.record(f.heap, dump_moment::error, 7);
    const std::vector<std::pair<std::uint32_t, block_kind>> expected = {
        {0, test_block}, {1024, own_block}, {2050, undescribed}};
    EXPECT_EQ(runs_of(*map.drawn_rows()[0]), expected);
}

// The start and 4999 loop dumps: rows of every dump up to 2048, then of every second, then of
// every fourth; the last dump is drawn as well. Each kept row, the start row first, keeps the
// blocks it recorded.
TEST_F(ViewsHeapMapTest, ManyDumpsAreSampledEvenlyAndEachKeptRowKeepsItsBlocks) {
    heap_map map(slots);
    map.record(f.heap, dump_moment::start, 0);
    for (std::uint64_t i = 1; i < 5000; ++i) {
        map.record(f.heap, dump_moment::iteration, (i - 1) * 1024);
    }
    const std::vector<const map_row*> rows = map.drawn_rows();
    ASSERT_EQ(rows.size(), 1251u);
    EXPECT_EQ(rows[0]->moment, dump_moment::start);
    const std::vector<std::pair<std::uint32_t, block_kind>> blocks = {
        {0, test_block}, {1024, own_block}, {2048, test_block}, {3072, free_block}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->number, i + 1 < rows.size() ? 4 * i : 4999u);
        EXPECT_EQ(runs_of(*rows[i]), blocks) << "row " << i;
    }
}

// The labels of one axis in the picture: the texts of the elements
// `<text x="X" y="Y" text-anchor="ANCHOR">LABEL</text>` with the given anchor, and at the given
// height where one is given.
std::vector<std::string> axis_labels(const std::string& svg, std::string_view anchor,
                                     std::optional<int> y = std::nullopt) {
    std::vector<std::string> labels;
    const std::string opening = "<text x=\"";
    for (std::size_t at = svg.find(opening); at != std::string::npos;
         at = svg.find(opening, at + 1)) {
        int x = 0;
        int height = 0;
        char shown_anchor[16] = {};
        int text = 0;
        if (std::sscanf(svg.c_str() + at, "<text x=\"%d\" y=\"%d\" text-anchor=\"%15[a-z]\">%n", &x,
                        &height, shown_anchor, &text) != 3 ||
            text == 0 || anchor != shown_anchor || (y && *y != height)) {
            continue;
        }
        const std::size_t begin = at + static_cast<std::size_t>(text);
        const std::size_t close = svg.find("</text>", begin);
        labels.push_back(svg.substr(begin, close - begin));
    }
    return labels;
}

bool is_round(std::uint64_t step) {
    while (step % 10 == 0) {
        step /= 10;
    }
    return step == 1 || step == 2 || step == 5;
}

// A sampled run of 2,000,000 iterations: between the start's and the final row's labels the
// iteration axis ticks at the multiples of one step of 1, 2 or 5 times a power of ten; the
// address axis ticks from the region's start at the multiples of a power of two up to the scale's
// end, then at the region's end past the break.
TEST_F(ViewsHeapMapTest, TheAxesTickAtRoundSteps) {
    heap_map map(slots);
    map.record(f.heap, dump_moment::start, 0);
    for (std::uint64_t i = 0; i <= 2'000'000; i += 1024) {
        map.record(f.heap, dump_moment::iteration, i);
    }
    map.record(f.heap, dump_moment::final, 0);
    const std::string svg = map.svg();

    const std::vector<std::string> iterations = axis_labels(svg, "end");
    ASSERT_GE(iterations.size(), 5u) << svg;
    EXPECT_EQ(iterations[0], "start");
    EXPECT_EQ(iterations[1], "final");
    const std::uint64_t step = std::stoull(iterations[2]);
    EXPECT_TRUE(is_round(step)) << step;
    for (std::size_t i = 2; i < iterations.size(); ++i) {
        EXPECT_EQ(std::stoull(iterations[i]), (i - 1) * step);
    }
    EXPECT_GT((iterations.size() - 1) * step, 2'000'000u - 2 * step);

    const std::vector<std::string> addresses = axis_labels(svg, "middle", 67);
    const std::vector<std::string> expected = {"20000", "20200", "20400", "20600",
                                               "20800", "20a00", "20c00", "2a4b0"};
    EXPECT_EQ(addresses, expected);
}

// The used addresses, 0C00h bytes, fill the 600 columns to scale, 200 for each block: the test
// blocks' line dashes over the own block's columns.
TEST_F(ViewsHeapMapTest, ThePictureDrawsEachKindAsOneDashedLinePerRow) {
    heap_map map(slots);
    map.record(f.heap, dump_moment::start, 0);
    const std::string svg = map.svg();
    EXPECT_NE(svg.find(R"(<g><title>start</title><path class="t" d="M104 79h600" )"
                       R"(stroke-dasharray="200 200 200"/><path class="o" d="M304 79h200"/></g>)"),
              std::string::npos)
        << svg;
    EXPECT_EQ(axis_labels(svg, "end"), std::vector<std::string>{"start"});
    EXPECT_NE(svg.find(">20c00</text>"), std::string::npos); // the scale's end
    EXPECT_NE(svg.find(">2a4b0</text>"), std::string::npos); // the region's end, past the break
}

TEST(ViewsHeapMapPictureTest, ARunWithoutADumpIsAPictureThatSaysSo) {
    const heap_map map({});
    const std::string svg = map.svg();
    EXPECT_EQ(svg.rfind("<?xml ", 0), 0u);
    EXPECT_NE(svg.find(">The run ended before its first dump of the heap.</text>"),
              std::string::npos);
}

} // namespace
} // namespace zo
