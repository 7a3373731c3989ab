// The heap stress test program. Without arguments it runs the stress test and ends with status 0;
// the options end its stress loop early, choose the language of its texts, add a summary line to
// each dump or write the dumps as JSON, and draw a map of the heap; --help and --version answer
// instead, and a bad command line ends with status 2.
#include "test/options.hpp"
#include "test/program.hpp"

int main(int argc, char* argv[]) {
    const zo::parsed_options parsed = zo::parse_options(argc, argv);
    if (!parsed.complaint.empty()) {
        return zo::report_usage_error(parsed.complaint);
    }
    if (parsed.chosen.help) {
        return zo::print_usage();
    }
    if (parsed.chosen.version) {
        return zo::print_version();
    }
    return zo::run_chosen(parsed.chosen);
}
