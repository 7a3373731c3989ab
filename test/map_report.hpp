// map_report: the stress report that adds each dump to a heap map, after the report it wraps has
// shown it.
#pragma once

#include "test/report.hpp"
#include "views/heap_map.hpp"

namespace zo {

// map_report: after `next` has shown a dump, adds it to `map`.
class map_report : public forwarding_report {
  public:
    map_report(stress_report& next, heap_map& map) : forwarding_report(next), map_(map) {}
    void dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) override {
        forwarding_report::dump(heap, moment, iterations);
        map_.record(heap, moment, iterations);
    }

  private:
    heap_map& map_;
};

} // namespace zo
