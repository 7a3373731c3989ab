// The statistics of a run in buckets: each bucket holds the first, last, least and most value of
// its dumps, however often full buckets were merged, and the bytes per comment count 0 in the
// dumps before a comment was first met.
#include "support/heap_fixture.hpp"

#include "views/run_statistics.hpp"
#include "views/stats.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zo {
namespace {

// The buckets of `width` dumps that the values of every dump make.
std::vector<bucket_value> brute_buckets(const std::vector<std::uint32_t>& values,
                                        std::size_t width) {
    std::vector<bucket_value> buckets;
    for (std::size_t at = 0; at < values.size(); at += width) {
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(at);
        const auto last =
            values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), at + width));
        buckets.push_back(
            {*first, *(last - 1), *std::min_element(first, last), *std::max_element(first, last)});
    }
    return buckets;
}

// A heap whose blocks in use come and go dump by dump, so that every series moves.
class changing_heap {
  public:
    changing_heap() : p_(16 * 1024, 64) {}
    // The heap at dump d: d % 11 blocks of a comment, a block without one from dump 700 on.
    const zoheap& at(std::uint64_t d) {
        for (void*& b : blocks_) {
            p_.heap.release(b);
            b = nullptr;
        }
        const std::uint64_t count = d % 11;
        for (std::uint64_t i = 0; i < count; ++i) {
            blocks_[i] = p_.heap.allocate(static_cast<std::uint32_t>(8 + 10 * ((d + i) % 7)));
            p_.heap.set_comment(blocks_[i], "counted");
        }
        if (d >= 700) {
            blocks_[count] = p_.heap.allocate(30);
        }
        return p_.heap;
    }
    ~changing_heap() {
        for (void* b : blocks_) {
            p_.heap.release(b);
        }
    }

  private:
    testing::private_heap p_;
    void* blocks_[12] = {};
};

TEST(ViewsRunStatisticsTest, EveryBucketHoldsTheFirstLastLeastAndMostOfItsDumps) {
    for (const std::uint64_t dumps : {1u, 1024u, 1025u, 3001u}) {
        SCOPED_TRACE(dumps);
        changing_heap h;
        run_statistics s;
        std::vector<std::uint32_t> in_use;
        std::vector<std::uint32_t> counted;
        std::vector<std::uint32_t> uncommented;
        for (std::uint64_t d = 0; d < dumps; ++d) {
            const zoheap& heap = h.at(d);
            in_use.push_back(gather_statistics(heap).bytes_in_use);
            std::uint32_t with = 0;
            std::uint32_t without = 0;
            for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
                const zoheap_node& n = heap.nodes[k];
                if (n.prev != -1 && n.serial != 0) {
                    (n.comment != nullptr ? with : without) += n.size;
                }
            }
            counted.push_back(with);
            uncommented.push_back(without);
            s.add(heap, 10 * d, 0);
        }
        std::size_t width = 1;
        while ((dumps + width - 1) / width > run_statistics::bucket_limit) {
            width *= 2;
        }
        EXPECT_EQ(s.dumps(), dumps);
        EXPECT_EQ(s.width(), width);
        ASSERT_EQ(s.at().size(), (dumps + width - 1) / width);
        for (std::size_t b = 0; b < s.at().size(); ++b) {
            EXPECT_EQ(s.at()[b], 10 * b * width);
        }
        EXPECT_TRUE(s.series(run_series::bytes_in_use) == brute_buckets(in_use, width));
        for (const comment_series& c : s.comments()) {
            EXPECT_EQ(c.bytes.size(), s.at().size());
            EXPECT_TRUE(c.bytes == brute_buckets(c.comment ? counted : uncommented, width))
                << (c.comment ? *c.comment : "(none)");
        }
        EXPECT_EQ(s.comments().size(), dumps > 700 ? 2u : dumps > 1 ? 1u : 0u);
    }
}

// Past the comments it tells apart, every further comment's bytes go to the others' series.
TEST(ViewsRunStatisticsTest, CommentsPastTheLimitAddUpInTheOthers) {
    testing::private_heap p(16 * 1024, 64);
    static const char* const names[] = {"c0",  "c1",  "c2",  "c3",  "c4",  "c5",
                                        "c6",  "c7",  "c8",  "c9",  "c10", "c11",
                                        "c12", "c13", "c14", "c15", "c16", "c17"};
    std::vector<void*> blocks;
    for (const char* name : names) {
        blocks.push_back(p.heap.allocate(18));
        p.heap.set_comment(blocks.back(), name);
    }
    run_statistics s;
    s.add(p.heap, 0, 0);
    EXPECT_EQ(s.comments().size(), run_statistics::comment_limit);
    EXPECT_EQ(s.other_comments().front().most, 2u * 20);
    for (void* b : blocks) {
        p.heap.release(b);
    }
}

} // namespace
} // namespace zo
