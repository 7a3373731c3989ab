// The text reports: the program's own output, and the summary line that --summary adds to it.
#pragma once

#include "test/report.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace zo {

// The program's own output: the ruler, "after N iterations" and the snapshot line, the text
// dumps and the error report, as they have always been.
stress_report& text_output();

// What the text reports of a caught error, code page 437 bytes: the location line, "error caught
// in test block", the error's text and, for a failed check as you go, the iteration in which the
// heap was first found broken: `error_iteration`, the error snapshot's count (none before the
// stress loop).
std::string error_report_text(const error& e, std::optional<std::uint64_t> error_iteration);
// What it reports of an exception that is no error.
inline constexpr const char* undiagnosed_text = "undiagnosed error\n";

// summary_report: after every dump of `next`, one line of the heap's statistics:
//   summary: in use B blocks N bytes, free B blocks N bytes, largest N, fragmentation F,
//   ring N, spare N (lowest N); comments (blocks/bytes): TEXT B/N, ...
// F has three decimals; the comments are those of the blocks in use, in text order, "(none)" for
// blocks without one and "(other)" for those past the sixteen told apart.
class summary_report : public forwarding_report {
  public:
    using forwarding_report::forwarding_report;
    void dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) override;
};

} // namespace zo
