// page_report: the stress report that adds each dump and the error report to the page of a run,
// after the report it wraps has shown them.
#pragma once

#include "test/report.hpp"
#include "test/text_report.hpp"
#include "views/error_facts.hpp"
#include "views/heap_page.hpp"

#include <cstdint>
#include <optional>

namespace zo {

// page_report: after `next` has shown a dump or an error, adds it to `page`; the error as the
// text report prints it, whatever `next` is, with what it points at in the heap. Each dump's
// position is its iterations; the final dump's, those of the loop's last dump.
// `error_iteration_`: the error snapshot's iterations, once there is one; `last_iterations_`:
// the iterations of the last loop or error dump.
class page_report : public forwarding_report {
  public:
    page_report(stress_report& next, heap_page& page) : forwarding_report(next), page_(page) {}
    void dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) override {
        forwarding_report::dump(heap, moment, iterations);
        if (moment == dump_moment::error) {
            error_iteration_ = iterations;
        }
        if (moment == dump_moment::iteration || moment == dump_moment::error) {
            last_iterations_ = iterations;
        }
        page_.record(heap, moment, moment == dump_moment::final ? last_iterations_ : iterations);
    }
    void caught_error(const error& e) override {
        forwarding_report::caught_error(e);
        page_.record_error(error_report_text(e, error_iteration_), facts_of_error(e));
    }
    void undiagnosed_error() override {
        forwarding_report::undiagnosed_error();
        page_.record_error(undiagnosed_text);
    }

  private:
    heap_page& page_;
    std::optional<std::uint64_t> error_iteration_;
    std::uint64_t last_iterations_ = 0;
};

} // namespace zo
