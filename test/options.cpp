#include "test/options.hpp"

#include "machine/console.hpp"

#include <string_view>

namespace zo {

namespace {

constexpr const char* usage_text =
    "Usage: heaptest [--help] [--version]\n"
    "\n"
    "Stress-tests the diagnostic heap: fills a table of 300 blocks of random sizes, then\n"
    "replaces random blocks in an endless loop and prints a dump of the heap every 1024\n"
    "iterations. Reads its texts from errors.lng in the current folder. Ctrl-C ends the\n"
    "loop: the blocks are released and a final dump is printed.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 after Ctrl-C and after a reported heap error, 2 for a bad command line.\n"
    "The manual page heaptest(1) explains the output.\n";

// One long option: its name after "--" and the flag it sets.
struct option_spec {
    std::string_view name;
    bool options::*flag;
};

constexpr option_spec option_table[] = {
    {"help", &options::help},
    {"version", &options::version},
};

const option_spec* find_option(std::string_view name) {
    for (const option_spec& spec : option_table) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

// Applies one argument to `chosen`; answers the complaint, empty when the argument is good.
std::string apply_argument(std::string_view argument, options& chosen) {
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
    if (equals != std::string_view::npos) {
        return "option '--" + name + "' takes no value";
    }
    chosen.*spec->flag = true;
    return {};
}

} // namespace

parsed_options parse_options(int argc, const char* const argv[]) {
    parsed_options parsed;
    for (int i = 1; i < argc && parsed.complaint.empty(); ++i) {
        parsed.complaint = apply_argument(argv[i], parsed.chosen);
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
    machine::error_write(("heaptest: " + complaint + "\n").c_str());
    machine::error_write(usage_text);
    return exit_usage_error;
}

} // namespace zo
