// The program as its command line chose it: the stress test shown through the chosen report, and
// the heap map and the page of the run, written as the program ends.
#pragma once

#include "test/options.hpp"

namespace zo {

inline constexpr int exit_map_not_written = 1;

// Runs the stress test as `chosen` says and answers the exit status: 0, or the chosen error status
// after an error report; exit_usage_error when the map or the page file cannot be created or its
// path names another file of the run (test/output_paths.hpp: the language file, standard output,
// the map for the page), found before the test starts and anything is read or written;
// exit_map_not_written when writing either or putting it in place fails, after the program's
// output, the file at its path then left as it was. Each failure is one line on standard error.
int run_chosen(const options& chosen);

} // namespace zo
