// The damage a run's dumps show: every ring node whose verdict is not an OK one, counted in each
// dump, and the first dump in which each such damage (a node with one verdict) appeared, for at
// most `damage_limit` of them. The heap is only read, through check_node, which never throws.
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zo {

// page_damage: node `node` with verdict `verdict` (one of check_node's fixed texts), first seen in
// dump `dump`, at position `at` of the run.
struct page_damage {
    std::int16_t node;
    const char* verdict;
    std::uint64_t dump;
    std::uint64_t at;
};

// damage_look: what one dump showed: its damaged nodes, and whether one of them is a damage no
// earlier dump showed.
struct damage_look {
    std::uint32_t damaged;
    bool appeared;
};

// damage_log: fields in this order.
// - `damages_`: each damage as first seen, in the order met, at most `damage_limit`.
// - `unlisted_`: whether a damage was met past the limit, and went unlisted.
class damage_log {
  public:
    static constexpr std::size_t damage_limit = 64;

    damage_look add(const zoheap& heap, std::uint64_t dump, std::uint64_t at);

    const std::vector<page_damage>& damages() const noexcept { return damages_; }
    bool unlisted() const noexcept { return unlisted_; }

  private:
    bool known(std::int16_t node, const char* verdict) const noexcept;

    std::vector<page_damage> damages_;
    bool unlisted_ = false;
};

} // namespace zo
