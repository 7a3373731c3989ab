// The program as its command line chose it: the stress test shown through the chosen report, and
// the heap map, written as the program ends.
#pragma once

#include "test/options.hpp"

namespace zo {

inline constexpr int exit_map_not_written = 1;

// Runs the stress test as `chosen` says and answers the exit status: 0; exit_usage_error when the
// map file cannot be created, found before the test starts; exit_map_not_written when writing it
// fails, after the program's output. Either failure is one line on standard error.
int run_chosen(const options& chosen);

} // namespace zo
