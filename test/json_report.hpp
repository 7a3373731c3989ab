// The report of --json: every dump and the error report as one JSON object per line, and nothing
// else on standard output. docs/heaptest-json.schema.json describes the objects:
//   {"kind": "dump", ["ruler": R,] "dump": "start" | "iteration" | "error" | "final",
//    "iteration": N or null, ...the heap's members (views/dump_json.hpp)}
//   {"kind": "error", ["ruler": R,] "module": M or null, "line": N or null, "text": T,
//    ["pointer": {...a refused pointer's or a damaged header's facts},]
//    ["check": {...heap_check_failure's}]}
// "iteration" is null for the start and final dumps. The ruler becomes the member "ruler" of the
// first object of the run.
#pragma once

#include "test/report.hpp"
#include "views/json_line.hpp"

#include <cstdint>
#include <optional>

namespace zo {

// json_report: `ruler_due_` is set once the ruler is asked for and until the next object takes it;
// `error_iteration_` holds the iterations of the snapshot at the point of an error, once there is
// one.
class json_report final : public stress_report {
  public:
    void ruler() override;
    void dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) override;
    void caught_error(const error& e) override;
    void undiagnosed_error() override;

  private:
    // Opens the object of `kind`, with the ruler when it is due.
    void begin(json_line& line, const char* kind);

    bool ruler_due_ = false;
    std::optional<std::uint64_t> error_iteration_;
};

} // namespace zo
