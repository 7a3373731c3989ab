// Where the stress test's output goes: the ruler, every dump with the moment it belongs to, and
// the report of a caught error. The program's own text (test/text_report.hpp) is one such report;
// the options choose others, or add to it.
#pragma once

#include "except/error.hpp"
#include "views/dump_moment.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

// stress_report: told of everything the stress test shows, in the order it happens: the ruler,
// then the dumps, then at most one caught error. `iterations` is the count of iterations completed
// (the full count, where the text prints the PC's 32-bit one); 0 for the start and final dumps.
class stress_report {
  public:
    virtual void ruler() = 0;
    virtual void dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) = 0;
    virtual void caught_error(const error& e) = 0;
    virtual void undiagnosed_error() = 0;

  protected:
    ~stress_report() = default;
};

// forwarding_report: passes everything on to `next`; a report that adds to another overrides
// what it adds to and calls this one for the rest.
class forwarding_report : public stress_report {
  public:
    explicit forwarding_report(stress_report& next) : next_(next) {}
    void ruler() override { next_.ruler(); }
    void dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) override {
        next_.dump(heap, moment, iterations);
    }
    void caught_error(const error& e) override { next_.caught_error(e); }
    void undiagnosed_error() override { next_.undiagnosed_error(); }

  protected:
    ~forwarding_report() = default;

  private:
    stress_report& next_;
};

} // namespace zo
