/*
 * Turns lngcheck's arguments into an options value by handing a table, which ties option names to
 * members or to a reader function, to the shared command-line reader. parse_options then adds the
 * one rule the table does not hold, that a check needs a FILE. Problems travel back as complaint
 * text and nothing is printed here, so the caller tests the complaint before it uses the options.
 */
#include "lngcheck/options.hpp"

#include "cli/command_line.hpp"

namespace zo::lngcheck {

namespace {

// Appends instead of assigning, so "--language A --language B" leaves {A, B}; the result is false
// for an empty value.
bool read_language(std::string_view value, options& chosen) {
    chosen.languages.emplace_back(value);
    return !value.empty();
}

using rule = cli::option_rule<options>;

constexpr rule option_table[] = {
    {.name = "help", .letter = 'h', .flag = &options::help},
    {.name = "version", .flag = &options::version},
    {.name = "language", .read = read_language, .wants = "a language NAME", .repeats = true},
    {.name = "strict", .flag = &options::strict},
    {.name = "json", .flag = &options::json},
};

} // namespace

parsed_options parse_options(int argc, const char* const argv[]) {
    const cli::command_line<options> line = cli::read_command_line(option_table, argc, argv, 1);
    parsed_options parsed{line.chosen, line.complaint};
    // Tested first so that a complaint from the reader is not overwritten by this one.
    if (parsed.complaint.empty() && line.operands.empty() && !parsed.chosen.help &&
        !parsed.chosen.version) {
        parsed.complaint = "no FILE given";
    }
    // front() needs an operand, and "--help" alone leaves none; file then stays empty.
    if (!line.operands.empty()) {
        parsed.chosen.file = line.operands.front();
    }
    return parsed;
}

std::string usage() {
    return "Usage: lngcheck [--language NAME]... [--strict] [--json] [--] FILE\n"
           "       lngcheck -h | --help | --version\n"
           "\n"
           "Checks a language file for every language its header declares and for English,\n"
           "which the program loads by default, as the program loads it, against the\n"
           "message sets the program asks for.\n"
           "\n"
           "Options:\n"
           "  --language NAME  check NAME only (may be given again)\n"
           "  --strict         fail on warnings too\n"
           "  --json           write the findings as one JSON document\n"
           "  -h, --help       print this help and exit\n"
           "  --version        print the version and exit\n"
           "  --               end the options: FILE may begin with '-'\n"
           "\n"
           "Exit status: 0 clean, 1 errors (with --strict also warnings), 2 usage error.\n"
           "The manual page lngcheck(1) explains the findings.\n";
}

} // namespace zo::lngcheck
