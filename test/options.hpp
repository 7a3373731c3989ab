// The program's command line, read against one table of options (cli/command_line.hpp): each
// entry says what it sets. With no arguments every option keeps its default and the program runs
// the stress test. A line is refused for what it alone shows to be wrong: an unknown option, a
// missing or malformed value, a value option given twice, options that exclude each other, any
// operand.
#pragma once

#include "cli/command_line.hpp"
#include "otherlib/lngfile.hpp"
#include "test/stress.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zo {

using cli::exit_usage_error;

// When the console shows the PC's glyphs for its bytes: on a terminal that shows UTF-8
// (automatic), even to a file or pipe (always), or never, the bytes going out as they are.
enum class glyph_choice { automatic, always, never };

// The range of --seed: the states of the congruential generator that fills R250's words.
inline constexpr std::int32_t lowest_seed = 1;
inline constexpr std::int32_t highest_seed = 2147483646;

// The range of --error-exitcode: 0, the status without the option (so 0 turns it off), and the
// statuses a shell keeps apart from its own (126 and up).
inline constexpr int lowest_error_status = 0;
inline constexpr int highest_error_status = 125;

// What the command line asks for.
struct options {
    bool help = false;    // print the usage and stop
    bool version = false; // print the version and stop
    // End the stress loop after this many iterations, as Ctrl-Break would; none: run until it.
    std::optional<std::uint64_t> iterations;
    // The language of the texts read from the language file: a name the file's grammar allows
    // (letters, digits, '_', '$'); whether the file has it, only the load can tell.
    std::string language = default_language;
    bool summary = false; // a line of heap statistics after each dump
    bool json = false;    // every dump and the error report as JSON lines, nothing else
    // The host path of the SVG picture of the heap over the run; none: no picture.
    std::optional<std::string> map;
    // The host path of the HTML page of the run; none: no page.
    std::optional<std::string> html;
    glyph_choice glyphs = glyph_choice::automatic;
    std::uint64_t every = default_dump_interval; // iterations between loop dumps; 0: none
    // The seed of the R250 sequence (lowest_seed to highest_seed); none: the fixed one.
    std::optional<std::int32_t> seed;
    int error_status = 0; // the exit status after an error report; 0 as without the option
    // The host path of the language file; none: errors.lng on drive C:.
    std::optional<std::string> lng;
    // Checks as you go on the global heap: every this many heap operations; 0: none. Given, it
    // wins over the check_every of ZOHEAP_OPTIONS; not given, the heap keeps what that set.
    std::uint32_t check_every = 0;
    bool check_every_given = false;
    // The arguments as they were given, for the page's record of the run.
    std::vector<std::string> arguments;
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
int print_version();                                  // --version's two lines on standard output, 0
int report_usage_error(const std::string& complaint); // the complaint on standard error,
                                                      // exit_usage_error

} // namespace zo
