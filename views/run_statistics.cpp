// Bucketing a run's statistics: each dump updates the last bucket of every series, or opens a new
// one; full buckets are merged in pairs, so their number stays at most bucket_limit.
#include "views/run_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace zo {

namespace {

constexpr const char* series_names[] = {
    "blocks_in_use", "bytes_in_use", "free_blocks",  "free_bytes",    "largest_free",
    "ring_nodes",    "spare_nodes",  "lowest_spare", "fragmentation", "damaged",
};
static_assert(std::size(series_names) == run_series_count);

constexpr double millionths = 1e6;

void put_value(std::vector<bucket_value>& buckets, std::uint32_t v, bool opening) {
    if (opening) {
        buckets.push_back({v, v, v, v});
        return;
    }
    bucket_value& b = buckets.back();
    b.last = v;
    b.least = std::min(b.least, v);
    b.most = std::max(b.most, v);
}

bucket_value merged(const bucket_value& a, const bucket_value& b) {
    return {a.first, b.last, std::min(a.least, b.least), std::max(a.most, b.most)};
}

// Each two neighbouring buckets become one; `bucket_limit` is even, so none is left alone.
template <class T, class Merge> void merge_pairs(std::vector<T>& buckets, Merge merge) {
    for (std::size_t i = 0; 2 * i + 1 < buckets.size(); ++i) {
        buckets[i] = merge(buckets[2 * i], buckets[2 * i + 1]);
    }
    buckets.resize(buckets.size() / 2);
}

bool same_comment(const char* a, const std::optional<std::string>& b) {
    return a == nullptr ? !b.has_value() : b.has_value() && std::strcmp(a, b->c_str()) == 0;
}

} // namespace

const char* series_name(run_series series) noexcept {
    return series_names[static_cast<std::size_t>(series)];
}

series_values values_of(const heap_statistics& s, std::uint32_t damaged) noexcept {
    return {s.blocks_in_use,
            s.bytes_in_use,
            s.free_blocks,
            s.free_bytes,
            s.largest_free,
            s.ring_nodes,
            s.spare_nodes,
            s.lowest_spare,
            static_cast<std::uint32_t>(std::lround(s.fragmentation() * millionths)),
            damaged};
}

void run_statistics::add(const zoheap& heap, std::uint64_t at, std::uint32_t damaged) {
    const bool opening = opens_bucket();
    if (opening) {
        at_.push_back(at);
    }
    const series_values values = values_of(gather_statistics(heap), damaged);
    for (std::size_t i = 0; i < run_series_count; ++i) {
        put_value(series_[i], values[i], opening);
    }
    add_comments(heap, opening);
    ++dumps_;
}

// Full buckets are merged just as a dump is due in a new one, so a halving never leaves a bucket
// half filled behind the last.
bool run_statistics::opens_bucket() {
    if (dumps_ % width_ != 0) {
        return false;
    }
    if (at_.size() == bucket_limit) {
        halve();
    }
    return true;
}

void run_statistics::halve() {
    merge_pairs(at_, [](std::uint64_t a, std::uint64_t) { return a; });
    for (std::vector<bucket_value>& s : series_) {
        merge_pairs(s, merged);
    }
    for (comment_series& c : comments_) {
        merge_pairs(c.bytes, merged);
    }
    merge_pairs(other_, merged);
    width_ *= 2;
}

// A comment met first in this dump gets a series that held 0 in every dump before it.
std::size_t run_statistics::series_of(const char* comment) {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == comment) {
            return i;
        }
    }
    for (std::size_t i = 0; i < comments_.size(); ++i) {
        if (same_comment(comment, comments_[i].comment)) {
            return i;
        }
    }
    if (comments_.size() == comment_limit) {
        return comment_limit;
    }
    comment_series& s = comments_.emplace_back();
    if (comment != nullptr) {
        s.comment = comment;
    }
    s.bytes.assign(at_.size() - (dumps_ % width_ == 0 ? 1 : 0), bucket_value{});
    keys_.push_back(comment);
    return comments_.size() - 1;
}

void run_statistics::add_comments(const zoheap& heap, bool opening) {
    std::array<std::uint32_t, comment_limit + 1> bytes{};
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev != -1 && n.serial != 0) {
            bytes[series_of(n.comment)] += n.size;
        }
    }
    for (std::size_t i = 0; i < comments_.size(); ++i) {
        put_value(comments_[i].bytes, bytes[i], opening);
    }
    put_value(other_, bytes[comment_limit], opening);
}

} // namespace zo
