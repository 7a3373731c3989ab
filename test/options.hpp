// The program's command line: long options ("--name", "--name=value"), each an entry of one
// table that says what it sets. With no arguments every option keeps its default and the program
// runs the stress test. A line is refused for what it alone shows to be wrong: an unknown option,
// a missing or malformed value, options that exclude each other.
#pragma once

#include "otherlib/lngfile.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace zo {

inline constexpr int exit_usage_error = 2;

// When the console shows the PC's glyphs for its bytes: on a terminal that shows UTF-8
// (automatic), even to a file or pipe (always), or never, the bytes going out as they are.
enum class glyph_choice { automatic, always, never };

// What the command line asks for.
struct options {
    bool help = false;    // print the usage and stop
    bool version = false; // print the version and stop
    // End the stress loop after this many iterations, as Ctrl-Break would; none: run until it.
    std::optional<std::uint64_t> iterations;
    // The language of the texts read from errors.lng: a name the file's grammar allows (letters,
    // digits, '_', '$'); whether the file has it, only the load can tell.
    std::string language = default_language;
    bool summary = false; // a line of heap statistics after each dump
    bool json = false;    // every dump and the error report as JSON lines, nothing else
    // The host path of the SVG picture of the heap over the run; none: no picture.
    std::optional<std::string> map;
    // The host path of the HTML page of the run; none: no page.
    std::optional<std::string> html;
    glyph_choice glyphs = glyph_choice::automatic;
    // Checks as you go on the global heap: every this many heap operations; 0: none.
    std::uint32_t check_every = 0;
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
