// The program's command line: long options ("--name", "--name=value"), each an entry of one
// table that says what it sets. With no arguments every option keeps its default and the program
// runs the stress test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zo {

inline constexpr int exit_usage_error = 2;

// What the command line asks for.
struct options {
    bool help = false;    // print the usage and stop
    bool version = false; // print the version and stop
    // End the stress loop after this many iterations, as Ctrl-Break would; none: run until it.
    std::optional<std::uint64_t> iterations;
};

// A command line read: the options, or the complaint that stops the program (one line without
// its line end; empty when the line is good).
struct parsed_options {
    options chosen;
    std::string complaint;
};

// Reads argv[1] to argv[argc - 1].
parsed_options parse_options(int argc, const char* const argv[]);

// What the program does instead of the stress test; each answers the exit status.
int print_usage();                                    // the usage on standard output, 0
int print_version();                                  // "heaptest <version>" on standard output, 0
int report_usage_error(const std::string& complaint); // the complaint and the usage on standard
                                                      // error, exit_usage_error

} // namespace zo
