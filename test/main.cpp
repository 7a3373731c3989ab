// The heap stress test program. Without arguments it runs the stress test and ends with status 0;
// --iterations ends its stress loop early; --help and --version answer instead, and a bad command
// line ends with status 2.
#include "test/options.hpp"
#include "test/stress.hpp"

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
    return zo::run_stress_test(parsed.chosen.iterations.value_or(zo::no_iteration_limit));
}
