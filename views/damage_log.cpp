/*
 * Checks a dump's ring nodes and lists each damage once, at its first sighting, while counting it
 * again in every dump.
 */
#include "views/damage_log.hpp"

namespace zo {

// Comparing verdict addresses suffices because check_node returns fixed texts; a node whose
// verdict changes counts as a new damage.
bool damage_log::known(std::int16_t node, const char* verdict) const noexcept {
    for (const page_damage& d : damages_) {
        if (d.node == node && d.verdict == verdict) {
            return true;
        }
    }
    return false;
}

damage_look damage_log::add(const zoheap& heap, std::uint64_t dump, std::uint64_t at) {
    damage_look look{0, false};
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        if (heap.nodes[k].prev == -1) {
            continue;
        }
        const char* verdict = heap.check_node(k, heap.region_start, heap.region_end);
        if (zoheap::is_ok(verdict)) {
            continue;
        }
        ++look.damaged;
        const auto node = static_cast<std::int16_t>(k);
        if (known(node, verdict)) {
            continue;
        }
        // With 64 listed, a further damage still counts in `damaged` but leaves `appeared` false.
        if (damages_.size() == damage_limit) {
            unlisted_ = true;
            continue;
        }
        damages_.push_back({node, verdict, dump, at});
        look.appeared = true;
    }
    return look;
}

} // namespace zo
