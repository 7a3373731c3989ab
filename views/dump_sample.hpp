// The dumps of a run kept evenly at a bounded count, however long the run: the map's rows and the
// page's heaps are sampled this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zo {

// dump_sample<Row>: fields in this order.
// - `limit_`: the most rows kept, at least 1; `weight_limit_`: the most their weights may add up
//   to (a row's weight is what its caller says it costs, the blocks it holds), unbounded unless
//   given.
// - `rows_`: the kept dumps: those whose number (from 0, in the order `take` was called) is a
//   multiple of `step_`, in order from dump 0. When a dump is due and the rows are full, or its
//   weight would take theirs past the limit, every other row goes and the step doubles (until
//   the dump is no longer due or fits), so the kept rows always sample the run evenly.
// - `weights_`: each kept row's weight; `weight_`: their sum.
// - `latest_`: the last dump when it was not kept; `has_latest_` tells whether it holds one.
// - `dumps_`: the dumps taken so far.
// Rows are kept in host memory only; the first `take` reserves room for `limit_` of them.
template <class Row> class dump_sample {
  public:
    explicit dump_sample(std::size_t limit, std::size_t weight_limit = SIZE_MAX)
        : limit_(limit), weight_limit_(weight_limit) {}

    // The row that the next dump is recorded into, number dumps() - 1 after the call: a new kept
    // row, or the latest one, which a later dump reuses as it stands. `weight`: what the row
    // costs, if it is kept.
    Row& take(std::size_t weight = 0) {
        if (dumps_ == 0) {
            rows_.reserve(limit_);
        }
        const std::uint64_t number = dumps_++;
        while (number % step_ == 0 && !rows_.empty() &&
               (rows_.size() == limit_ || weight > weight_limit_ - weight_)) {
            halve();
        }
        has_latest_ = number % step_ != 0;
        if (has_latest_) {
            return latest_;
        }
        weights_.push_back(weight);
        weight_ += weight;
        return rows_.emplace_back();
    }

    std::uint64_t dumps() const noexcept { return dumps_; }
    // Whether the last dump taken is a kept row (and not the latest one); its row.
    bool last_kept() const noexcept { return !has_latest_; }
    Row& last() noexcept { return has_latest_ ? latest_ : rows_.back(); }
    std::uint64_t step() const noexcept { return step_; }

    // The kept rows, then the latest one when it was not kept: the run's last dump always ends
    // them.
    std::vector<const Row*> rows() const {
        std::vector<const Row*> all;
        all.reserve(rows_.size() + 1);
        for (const Row& row : rows_) {
            all.push_back(&row);
        }
        if (has_latest_) {
            all.push_back(&latest_);
        }
        return all;
    }

  private:
    // Row 0 stays where it is; row 2k moves to k, never onto itself.
    void halve() {
        weight_ = weights_[0];
        for (std::size_t i = 2; i < rows_.size(); i += 2) {
            rows_[i / 2] = std::move(rows_[i]);
            weights_[i / 2] = weights_[i];
            weight_ += weights_[i];
        }
        rows_.resize((rows_.size() + 1) / 2);
        weights_.resize(rows_.size());
        step_ *= 2;
    }

    std::size_t limit_;
    std::size_t weight_limit_;
    std::vector<Row> rows_;
    std::vector<std::size_t> weights_;
    std::size_t weight_ = 0;
    Row latest_{};
    bool has_latest_ = false;
    std::uint64_t step_ = 1;
    std::uint64_t dumps_ = 0;
};

} // namespace zo
