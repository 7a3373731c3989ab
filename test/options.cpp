/*
 * Turns the arguments of heaptest into an options value and a complaint, and prints the answers to
 * help, version and a bad command line. A table pairs each option name with either a flag member
 * or a reader function; a reader takes the value's text, stores it into the options and answers
 * whether it is acceptable. Some readers store a fallback even when they answer false, so the
 * options count only while the complaint is empty, which main tests first. Rules that involve two
 * options are checked after the whole line has been read.
 */
#include "test/options.hpp"

#include "cli/version.hpp"
#include "machine/console.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace zo {

namespace {

// The numbers in this text are literals, not built from the constants the readers use. A changed
// default or bound has to be changed here as well, and in the wording of option_table where it
// appears there.
constexpr const char* usage_text =
    "Usage: heaptest [--iterations N] [--every N] [--seed N] [--language NAME]\n"
    "                [--lng FILE] [--summary | --json] [--map FILE.svg]\n"
    "                [--html FILE.html] [--glyphs WHEN] [--error-exitcode N]\n"
    "                [--check-every N] [--]\n"
    "       heaptest -h | --help | --version\n"
    "\n"
    "Stress-tests the diagnostic heap: fills a table of 300 blocks of random sizes,\n"
    "then replaces random blocks in an endless loop and prints a dump of the heap\n"
    "every 1024 iterations. Reads its texts from errors.lng in the current folder.\n"
    "Ctrl-C ends the loop: the blocks are released and a final dump is printed.\n"
    "\n"
    "Options:\n"
    "  --iterations N      end the stress loop after N iterations, as Ctrl-C would\n"
    "  --every N           dump the heap every N iterations of the loop (default\n"
    "                      1024; 0: only the first and the final dump)\n"
    "  --seed N            seed the random sequence with N, 1 to 2147483646\n"
    "                      (default 11)\n"
    "  --language NAME     read the texts of language NAME (default English)\n"
    "  --lng FILE          read the texts from the language file FILE instead of\n"
    "                      errors.lng\n"
    "  --summary           print a line of heap statistics after each dump\n"
    "  --json              print each dump and the error report as a line of JSON\n"
    "  --map FILE.svg      draw the heap over the run into FILE.svg as it ends\n"
    "  --html FILE.html    write a page of the run to FILE.html as it ends: a\n"
    "                      timeline over the dumps, the heap by address, plots\n"
    "  --glyphs WHEN       show the bytes as the PC showed them, in UTF-8: auto (on\n"
    "                      a terminal with a UTF-8 locale; the default), always,\n"
    "                      or never\n"
    "  --error-exitcode N  exit with status N (1 to 125) after an error report\n"
    "                      (0, the default: off)\n"
    "  --check-every N     verify the whole heap before every N-th heap operation\n"
    "                      and report the first broken invariant (0, the default:\n"
    "                      never)\n"
    "  -h, --help          print this help and exit\n"
    "  --version           print the version and exit\n"
    "  --                  end the options\n"
    "\n"
    "The environment variable ZOHEAP_OPTIONS sets the heap's guards and checks\n"
    "(fence=N, fill=0|1, quarantine=K, check_every=N, nodes=N, page=PATH, ...,\n"
    "separated by ',' or ':'); --check-every wins over its check_every.\n"
    "\n"
    "Exit status: 0 after Ctrl-C and after a reported heap error (N with\n"
    "--error-exitcode N), 1 when the map or the page cannot be written or writing\n"
    "standard output fails, 2 for a bad command line or a map or page file that\n"
    "cannot be created. The manual page heaptest(1) explains the output.\n";

// A decimal count: digits only, at most 2^64 - 1.
std::optional<std::uint64_t> count_of(std::string_view value) {
    std::uint64_t n = 0;
    const char* end = value.data() + value.size();
    // from_chars takes no leading blank and no plus sign, and stops at the first character that is
    // no digit. For "12x" it reads 12 and stops at the x, so comparing stop with end is what
    // refuses the text. An empty text and a value of 2^64 or more come back as errors.
    const auto [stop, error] = std::from_chars(value.data(), end, n);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return n;
}

// A count from `lowest` to `highest`.
std::optional<std::uint64_t> count_within(std::string_view value, std::uint64_t lowest,
                                          std::uint64_t highest) {
    const std::optional<std::uint64_t> n = count_of(value);
    // Both bounds are inclusive. The test of n comes first because *n may be read only when there
    // is a value.
    return n && *n >= lowest && *n <= highest ? n : std::nullopt;
}

bool read_iterations(std::string_view value, options& chosen) {
    // A refused text leaves iterations empty, just as if the option had not been given, and main
    // takes that as no limit. A given 0 is a value of its own and reaches the stress test as 0.
    chosen.iterations = count_of(value);
    return chosen.iterations.has_value();
}

bool read_every(std::string_view value, options& chosen) {
    const std::optional<std::uint64_t> n = count_of(value);
    // The default stored for a refused text does not make it acceptable; the answer still says
    // false. 0 passes as an ordinary count.
    chosen.every = n.value_or(default_dump_interval);
    return n.has_value();
}

bool read_seed(std::string_view value, options& chosen) {
    const std::optional<std::uint64_t> n = count_within(value, lowest_seed, highest_seed);
    if (n) {
        // The range check comes before the narrowing to 32 signed bits; a refused value leaves the
        // earlier seed in place.
        chosen.seed = static_cast<std::int32_t>(*n);
    }
    return n.has_value();
}

bool read_error_status(std::string_view value, options& chosen) {
    const std::optional<std::uint64_t> n =
        count_within(value, lowest_error_status, highest_error_status);
    chosen.error_status = static_cast<int>(n.value_or(0));
    return n.has_value();
}

// An interval of heap operations: at most 2^32 - 1.
bool read_check_every(std::string_view value, options& chosen) {
    const std::optional<std::uint64_t> n = count_within(value, 0, UINT32_MAX);
    chosen.check_every = static_cast<std::uint32_t>(n.value_or(0));
    // Tells a given 0 from the default 0, which the number alone cannot do; the option is meant to
    // win over the environment's check_every even when it turns the checks off.
    chosen.check_every_given = true;
    return n.has_value();
}

// A language name as the language file's grammar has it: one or more of A-Z, a-z, 0-9, _ and $.
bool is_language_name(std::string_view value) {
    const auto name_character = [](char c) {
        // The ranges are spelled out so that the result does not depend on the locale and bytes
        // above 127 are refused whether char is signed or not.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '$';
    };
    // all_of is true for an empty range, so the empty name needs its own test.
    return !value.empty() && std::all_of(value.begin(), value.end(), name_character);
}

bool read_language(std::string_view value, options& chosen) {
    chosen.language = value;
    return is_language_name(value);
}

bool read_map(std::string_view value, options& chosen) {
    // Only an empty name is refused here; no file is opened while the options are read.
    chosen.map = std::string(value);
    return !value.empty();
}

bool read_html(std::string_view value, options& chosen) {
    chosen.html = std::string(value);
    return !value.empty();
}

bool read_lng(std::string_view value, options& chosen) {
    chosen.lng = std::string(value);
    return !value.empty();
}

bool read_glyphs(std::string_view value, options& chosen) {
    constexpr struct {
        std::string_view word;
        glyph_choice choice;
    } words[] = {
        {"auto", glyph_choice::automatic},
        {"always", glyph_choice::always},
        {"never", glyph_choice::never},
    };
    // The match is exact and case-sensitive: "Always" finds no word, and glyphs keeps its earlier
    // value.
    for (const auto& w : words) {
        if (value == w.word) {
            chosen.glyphs = w.choice;
            return true;
        }
    }
    return false;
}

using rule = cli::option_rule<options>;

// Designated initializers must follow the order in which the rule's members are declared. A new
// option needs a row here, a member in options and its lines in usage_text.
constexpr rule option_table[] = {
    {.name = "help", .letter = 'h', .flag = &options::help},
    {.name = "version", .flag = &options::version},
    {.name = "iterations", .read = read_iterations, .wants = "a count of iterations"},
    {.name = "every", .read = read_every, .wants = "a count of iterations"},
    {.name = "seed", .read = read_seed, .wants = "a seed from 1 to 2147483646"},
    {.name = "language",
     .read = read_language,
     .wants = "a language name of letters, digits, '_' and '$'"},
    {.name = "lng", .read = read_lng, .wants = "a file name"},
    {.name = "summary", .flag = &options::summary},
    {.name = "json", .flag = &options::json},
    {.name = "map", .read = read_map, .wants = "a file name"},
    {.name = "html", .read = read_html, .wants = "a file name"},
    {.name = "glyphs", .read = read_glyphs, .wants = "auto, always or never"},
    {.name = "error-exitcode", .read = read_error_status, .wants = "an exit status from 0 to 125"},
    {.name = "check-every", .read = read_check_every, .wants = "a count of operations"},
};

// What no single argument shows: options that exclude each other.
std::string check_combination(const options& chosen) {
    if (chosen.json && chosen.summary) {
        return cli::excluded("--json", "--summary", "every JSON dump carries the statistics");
    }
    // Only an explicit always clashes with JSON; automatic and never pass.
    if (chosen.json && chosen.glyphs == glyph_choice::always) {
        return cli::excluded("--json", "--glyphs=always", "the JSON text is UTF-8 already");
    }
    return {};
}

} // namespace

parsed_options parse_options(int argc, const char* const argv[]) {
    const cli::command_line<options> line = cli::read_command_line(option_table, argc, argv, 0);
    parsed_options parsed{line.chosen, line.complaint};
    // Copies the arguments without the program's name: with argc 3, argv[1] and argv[2]. The min
    // keeps the range empty when argc is 0, where argv + 1 would lie beyond its end.
    parsed.chosen.arguments.assign(argv + std::min(argc, 1), argv + argc);
    // An earlier complaint stands, since the values behind it may be mere fallbacks. Choosing help
    // or version does not by itself skip the combination check.
    if (parsed.complaint.empty()) {
        parsed.complaint = check_combination(parsed.chosen);
    }
    return parsed;
}

int print_usage() {
    machine::console_printf("%s", usage_text);
    return 0;
}

int print_version() {
    // The temporary string lives until the end of the full expression, so its c_str() stays valid
    // throughout the call.
    machine::console_printf("%s", cli::version_text("heaptest").c_str());
    return 0;
}

int report_usage_error(const std::string& complaint) {
    return cli::report_usage_error("heaptest", complaint);
}

} // namespace zo
