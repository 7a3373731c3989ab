// A program's command line read against its table of options, with one form of complaint for
// both programs.
//
// The grammar: "--name" sets a flag; "--name VALUE" and "--name=VALUE" give an option its value;
// a rule's letter makes "-x" the same as "--name" (a flag only); "--" ends the options, every
// argument after it is an operand; "-" and every argument that does not start with "-" is an
// operand. The first fault ends the reading and is its complaint, one line: an unknown option, a
// value given to a flag, a value missing or refused by its reader, a value option given twice
// (unless its rule repeats), an operand more than the program takes. Every argument a complaint
// quotes is shown with its control bytes escaped (cli/shown.hpp).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zo::cli {

inline constexpr int exit_usage_error = 2;

// option_rule: one option of a program's table.
// - `name`: after "--"; `letter`: the one-letter alias of a flag ("-h"), 0 for none.
// - `flag`: the member a flag sets to true; null for an option that takes a value.
// - `read`: the value's reader, for an option that takes one: stores the value into the options
//   and answers whether it is good; `wants` names what a good value is, for the complaint
//   ("a count of iterations").
// - `repeats`: the option may be given again, each value read in turn (a list).
template <class Options> struct option_rule {
    std::string_view name;
    char letter = 0;
    bool Options::*flag = nullptr;
    bool (*read)(std::string_view value, Options& chosen) = nullptr;
    std::string_view wants = {};
    bool repeats = false;
};

// command_line: what was read; `complaint` is empty when the line is good, and then `chosen`
// holds every option and `operands` every operand in order.
template <class Options> struct command_line {
    Options chosen{};
    std::vector<std::string> operands;
    std::string complaint;
};

// The complaints, one form for every program.
std::string unknown_option(std::string_view argument);
std::string takes_no_value(std::string_view name);
std::string needs_value(std::string_view name, std::string_view wants);
std::string refused_value(std::string_view name, std::string_view wants, std::string_view value);
std::string given_twice(std::string_view name);
std::string unexpected_argument(std::string_view argument);
// "options '--a' and '--b' do not go together: WHY"
std::string excluded(std::string_view first, std::string_view second, std::string_view why);

// The usage error as both programs report it: "PROGRAM: COMPLAINT (see PROGRAM --help)" on
// standard error; answers exit_usage_error.
int report_usage_error(std::string_view program, std::string_view complaint);

// argument_reader: the arguments not yet read and whether "--" has been passed.
class argument_reader {
  public:
    explicit argument_reader(std::span<const char* const> arguments) : rest_(arguments) {}

    bool done() const { return rest_.empty(); }
    enum class kind { option, operand, end_of_options };

    // The next argument, taken.
    std::string_view take();
    // What `argument` (just taken) is; after the end of the options, an operand.
    kind classify(std::string_view argument);

  private:
    std::span<const char* const> rest_;
    bool operands_only_ = false;
};

namespace detail {

template <class Options>
const option_rule<Options>* find_rule(std::span<const option_rule<Options>> rules,
                                      std::string_view name, char letter) {
    for (const option_rule<Options>& rule : rules) {
        if (letter != 0 ? rule.letter == letter : rule.name == name) {
            return &rule;
        }
    }
    return nullptr;
}

// Applies one option (taken as `argument`) to `line`; answers the complaint, empty when good.
template <class Options>
std::string apply_option(std::span<const option_rule<Options>> rules, std::vector<bool>& given,
                         std::string_view argument, argument_reader& arguments,
                         command_line<Options>& line) {
    const bool long_form = argument.starts_with("--");
    const std::string_view body = argument.substr(long_form ? 2 : 1);
    const std::size_t equals = long_form ? body.find('=') : std::string_view::npos;
    const std::string_view name = body.substr(0, equals);
    const option_rule<Options>* rule =
        long_form ? find_rule(rules, name, 0)
                  : (body.size() == 1 ? find_rule(rules, {}, body[0]) : nullptr);
    if (rule == nullptr) {
        return unknown_option(long_form ? argument.substr(0, 2 + name.size()) : argument);
    }
    if (rule->read == nullptr) {
        if (equals != std::string_view::npos) {
            return takes_no_value(rule->name);
        }
        line.chosen.*rule->flag = true;
        return {};
    }
    const auto index = static_cast<std::size_t>(rule - rules.data());
    if (given[index] && !rule->repeats) {
        return given_twice(rule->name);
    }
    given[index] = true;
    if (equals == std::string_view::npos && arguments.done()) {
        return needs_value(rule->name, rule->wants);
    }
    const std::string_view value =
        equals != std::string_view::npos ? body.substr(equals + 1) : arguments.take();
    return rule->read(value, line.chosen) ? std::string{}
                                          : refused_value(rule->name, rule->wants, value);
}

} // namespace detail

// The arguments after the program's name: argv[1] to argv[argc - 1].
std::span<const char* const> arguments_of(int argc, const char* const argv[]);

// Reads the arguments of `argv` against `rules`, taking at most `most_operands` operands.
template <class Options, std::size_t N>
command_line<Options> read_command_line(const option_rule<Options> (&table)[N], int argc,
                                        const char* const argv[], std::size_t most_operands) {
    const std::span<const option_rule<Options>> rules(table);
    command_line<Options> line;
    std::vector<bool> given(rules.size(), false);
    argument_reader reader(arguments_of(argc, argv));
    while (!reader.done() && line.complaint.empty()) {
        const std::string_view argument = reader.take();
        const argument_reader::kind kind = reader.classify(argument);
        if (kind == argument_reader::kind::option) {
            line.complaint = detail::apply_option(rules, given, argument, reader, line);
        } else if (kind == argument_reader::kind::end_of_options) {
            continue;
        } else if (line.operands.size() == most_operands) {
            line.complaint = unexpected_argument(argument);
        } else {
            line.operands.emplace_back(argument);
        }
    }
    return line;
}

} // namespace zo::cli
