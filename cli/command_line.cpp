/*
 * Words the usage complaints and steps through the arguments for the reading loop in the header.
 * That loop calls take() and then classify() on each argument it reads itself, and classify()
 * remembers a passed "--" for the rest of the line. Arguments quoted in a complaint go through
 * shown(), while option names are inserted as they stand.
 */
#include "cli/command_line.hpp"

#include "cli/shown.hpp"
#include "machine/host_files.hpp"

namespace zo::cli {

namespace {

std::string quoted(std::string_view argument) {
    return "'" + shown(argument) + "'";
}

std::string option(std::string_view name) {
    return "option '--" + std::string(name) + "'";
}

} // namespace

std::string unknown_option(std::string_view argument) {
    return "unknown option " + quoted(argument);
}

std::string takes_no_value(std::string_view name) {
    return option(name) + " takes no value";
}

std::string needs_value(std::string_view name, std::string_view wants) {
    return option(name) + " needs " + std::string(wants);
}

std::string refused_value(std::string_view name, std::string_view wants, std::string_view value) {
    return needs_value(name, wants) + ", not " + quoted(value);
}

std::string given_twice(std::string_view name) {
    return option(name) + " is given twice";
}

std::string unexpected_argument(std::string_view argument) {
    return "unexpected argument " + quoted(argument);
}

std::string excluded(std::string_view first, std::string_view second, std::string_view why) {
    return "options '" + std::string(first) + "' and '" + std::string(second) +
           "' do not go together: " + std::string(why);
}

int report_usage_error(std::string_view program, std::string_view complaint) {
    const std::string name(program);
    machine::write_host_stream(machine::host_stream::error, name + ": " + std::string(complaint) +
                                                                " (see " + name + " --help)\n");
    return exit_usage_error;
}

std::span<const char* const> arguments_of(int argc, const char* const argv[]) {
    // An argc of 0 gives an empty span, since argv + 1 would lie past argv + argc; an argc of 3
    // gives argv[1] and argv[2].
    return argc > 0 ? std::span<const char* const>(argv + 1, argv + argc)
                    : std::span<const char* const>();
}

std::string_view argument_reader::take() {
    // Needs done() to be false, because front() of an empty span is undefined.
    const std::string_view argument = rest_.front();
    rest_ = rest_.subspan(1);
    return argument;
}

argument_reader::kind argument_reader::classify(std::string_view argument) {
    // The length test comes before argument[0], so an empty argument is an operand, as is "-"; a
    // second "--" is one too.
    if (operands_only_ || argument.size() < 2 || argument[0] != '-') {
        return kind::operand;
    }
    if (argument == "--") {
        operands_only_ = true;
        return kind::end_of_options;
    }
    return kind::option;
}

} // namespace zo::cli
