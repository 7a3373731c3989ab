#include "test/options.hpp"

#include "machine/console.hpp"
#include "machine/host_files.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace zo {

namespace {

constexpr const char* usage_text =
    "Usage: heaptest [--iterations N] [--language NAME] [--summary | --json] [--map FILE.svg]\n"
    "                [--html FILE.html] [--glyphs WHEN] [--check-every N]\n"
    "       heaptest --help | --version\n"
    "\n"
    "Stress-tests the diagnostic heap: fills a table of 300 blocks of random sizes, then\n"
    "replaces random blocks in an endless loop and prints a dump of the heap every 1024\n"
    "iterations. Reads its texts from errors.lng in the current folder. Ctrl-C ends the\n"
    "loop: the blocks are released and a final dump is printed.\n"
    "\n"
    "Options:\n"
    "  --iterations N   end the stress loop after N iterations, as Ctrl-C would\n"
    "  --language NAME  read the texts of language NAME from errors.lng (default English)\n"
    "  --summary        print a line of heap statistics after each dump\n"
    "  --json           print each dump and the error report as a line of JSON instead\n"
    "  --map FILE.svg   draw the heap over the run into FILE.svg as the program ends\n"
    "  --html FILE.html write a page of the run to FILE.html as the program ends: a timeline\n"
    "                   over the dumps, the heap by address, plots of its statistics\n"
    "  --glyphs WHEN    show the bytes as the PC showed them, in UTF-8: auto (on a terminal\n"
    "                   with a UTF-8 locale; the default), always, or never\n"
    "  --check-every N  verify the whole heap before every N-th heap operation and report\n"
    "                   the first broken invariant (0, the default: never)\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "Exit status: 0 after Ctrl-C and after a reported heap error, 1 when the map or the\n"
    "page cannot be written, 2 for a bad command line or a map or page file that cannot\n"
    "be created.\n"
    "The manual page heaptest(1) explains the output.\n";

// Reads an option's value into `chosen`; answers the complaint, empty when the value is good.
using value_reader = std::string (*)(std::string_view value, options& chosen);

// A count of iterations: decimal digits only, at most 2^64 - 1.
std::string read_iterations(std::string_view value, options& chosen) {
    std::uint64_t n = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, n);
    if (error != std::errc{} || stop != end) {
        return "option '--iterations' needs a count of iterations, not '" + std::string(value) +
               "'";
    }
    chosen.iterations = n;
    return {};
}

// An interval of heap operations: decimal digits only, at most 2^32 - 1.
std::string read_check_every(std::string_view value, options& chosen) {
    std::uint32_t n = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, n);
    if (error != std::errc{} || stop != end) {
        return "option '--check-every' needs a count of operations, not '" + std::string(value) +
               "'";
    }
    chosen.check_every = n;
    return {};
}

// A language name as the language file's grammar has it: one or more of A-Z, a-z, 0-9, _ and $.
bool is_language_name(std::string_view value) {
    const auto name_character = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '$';
    };
    return !value.empty() && std::all_of(value.begin(), value.end(), name_character);
}

std::string read_language(std::string_view value, options& chosen) {
    if (!is_language_name(value)) {
        return "option '--language' needs a language name of letters, digits, '_' and '$', "
               "not '" +
               std::string(value) + "'";
    }
    chosen.language = value;
    return {};
}

std::string read_map(std::string_view value, options& chosen) {
    if (value.empty()) {
        return "option '--map' needs a file name";
    }
    chosen.map = std::string(value);
    return {};
}

std::string read_html(std::string_view value, options& chosen) {
    if (value.empty()) {
        return "option '--html' needs a file name";
    }
    chosen.html = std::string(value);
    return {};
}

std::string read_glyphs(std::string_view value, options& chosen) {
    constexpr struct {
        std::string_view word;
        glyph_choice choice;
    } words[] = {
        {"auto", glyph_choice::automatic},
        {"always", glyph_choice::always},
        {"never", glyph_choice::never},
    };
    for (const auto& w : words) {
        if (value == w.word) {
            chosen.glyphs = w.choice;
            return {};
        }
    }
    return "option '--glyphs' needs auto, always or never, not '" + std::string(value) + "'";
}

// One long option: its name after "--", and either the flag it sets or the reader of the value
// it takes ("--name value" or "--name=value").
struct option_spec {
    std::string_view name;
    bool options::*flag;
    value_reader read_value;
};

constexpr option_spec option_table[] = {
    {"help", &options::help, nullptr},
    {"version", &options::version, nullptr},
    {"iterations", nullptr, read_iterations},
    {"language", nullptr, read_language},
    {"summary", &options::summary, nullptr},
    {"json", &options::json, nullptr},
    {"map", nullptr, read_map},
    {"html", nullptr, read_html},
    {"glyphs", nullptr, read_glyphs},
    {"check-every", nullptr, read_check_every},
};

// What no single argument shows: options that exclude each other.
std::string check_combination(const options& chosen) {
    if (chosen.json && chosen.summary) {
        return "options '--json' and '--summary' do not go together: every JSON dump carries the "
               "statistics";
    }
    if (chosen.json && chosen.glyphs == glyph_choice::always) {
        return "options '--json' and '--glyphs=always' do not go together: the JSON text is "
               "UTF-8 already";
    }
    return {};
}

const option_spec* find_option(std::string_view name) {
    for (const option_spec& spec : option_table) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

// The arguments not yet read, from the next one on.
struct argument_list {
    const char* const* next;
    const char* const* end;
    bool empty() const { return next == end; }
    std::string_view take() { return *next++; }
};

// Applies the next argument (and the value after it, for an option that takes one) to `chosen`;
// answers the complaint, empty when the arguments are good.
std::string apply_argument(argument_list& arguments, options& chosen) {
    const std::string_view argument = arguments.take();
    if (!argument.starts_with("--")) {
        return "unexpected argument '" + std::string(argument) + "'";
    }
    const std::string_view body = argument.substr(2);
    const std::size_t equals = body.find('=');
    const std::string name(body.substr(0, equals));
    const option_spec* spec = find_option(name);
    if (spec == nullptr) {
        return "unknown option '--" + name + "'";
    }
    if (spec->read_value == nullptr) {
        if (equals != std::string_view::npos) {
            return "option '--" + name + "' takes no value";
        }
        chosen.*spec->flag = true;
        return {};
    }
    if (equals != std::string_view::npos) {
        return spec->read_value(body.substr(equals + 1), chosen);
    }
    if (arguments.empty()) {
        return "option '--" + name + "' needs a value";
    }
    return spec->read_value(arguments.take(), chosen);
}

} // namespace

parsed_options parse_options(int argc, const char* const argv[]) {
    parsed_options parsed;
    argument_list arguments{argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)};
    while (!arguments.empty() && parsed.complaint.empty()) {
        parsed.complaint = apply_argument(arguments, parsed.chosen);
    }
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
    machine::console_printf("heaptest %s\n", ZO_VERSION);
    return 0;
}

int report_usage_error(const std::string& complaint) {
    machine::write_host_stream(machine::host_stream::error,
                               "heaptest: " + complaint + "\n" + usage_text);
    return exit_usage_error;
}

} // namespace zo
