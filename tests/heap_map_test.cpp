#include "fixed_heap.hpp"

#include "views/heap_map.hpp"

#include <array>
#include <string>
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
class HeapMapTest : public ::testing::Test {
  protected:
    HeapMapTest() {
        for (void*& block : blocks) {
            block = f.heap.allocate(1022);
        }
        slots = {blocks[0], blocks[2]};
    }
    fixed_heap f;
    std::array<void*, 3> blocks{};
    std::array<void*, 2> slots{};
};

TEST_F(HeapMapTest, ARowHoldsTheRegionAsRunsOfTestOwnAndFreeBlocks) {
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

TEST_F(HeapMapTest, ARingThatBreaksOffLeavesTheRestUndescribed) {
    f.heap.nodes[f.heap.node_of(blocks[1])].size += 2; // the third block no longer follows it
    heap_map map(slots);
    map.record(f.heap, dump_moment::error, 7);
    const std::vector<std::pair<std::uint32_t, block_kind>> expected = {
        {0, test_block}, {1024, own_block}, {2050, undescribed}};
    EXPECT_EQ(runs_of(*map.drawn_rows()[0]), expected);
}

// 5000 dumps: rows of every dump up to 2048, then of every second, then of every fourth; the
// last dump is drawn as well.
TEST_F(HeapMapTest, ManyDumpsAreSampledEvenlyAndTheLastIsAlwaysDrawn) {
    heap_map map(slots);
    for (std::uint64_t i = 0; i < 5000; ++i) {
        map.record(f.heap, dump_moment::iteration, i * 1024);
    }
    const std::vector<const map_row*> rows = map.drawn_rows();
    ASSERT_EQ(rows.size(), 1251u);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->number, 4 * i);
        EXPECT_EQ(rows[i]->iterations, 4 * i * 1024);
    }
    EXPECT_EQ(rows.back()->number, 4999u);
}

// The used addresses, 0C00h bytes, fill the 600 columns to scale, 200 for each block: the test
// blocks' line dashes over the own block's columns.
TEST_F(HeapMapTest, ThePictureDrawsEachKindAsOneDashedLinePerRow) {
    heap_map map(slots);
    map.record(f.heap, dump_moment::start, 0);
    const std::string svg = map.svg();
    EXPECT_NE(svg.find(R"(<g><title>start</title><path class="t" d="M104 79h600" )"
                       R"(stroke-dasharray="200 200 200"/><path class="o" d="M304 79h200"/></g>)"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find(">20c00</text>"), std::string::npos); // the scale's end
    EXPECT_NE(svg.find(">2a4b0</text>"), std::string::npos); // the region's end, past the break
}

TEST(HeapMapPictureTest, ARunWithoutADumpIsAPictureThatSaysSo) {
    const heap_map map({});
    const std::string svg = map.svg();
    EXPECT_EQ(svg.rfind("<?xml ", 0), 0u);
    EXPECT_NE(svg.find(">The run ended before its first dump of the heap.</text>"),
              std::string::npos);
}

} // namespace
} // namespace zo
