// lngcheck: checks a language file for translators, for every language it holds, and reports
// where it breaks or differs from what the program asks for, as FILE:LINE:COL lines or JSON.
#include "lngcheck/check.hpp"
#include "lngcheck/json_report.hpp"
#include "lngcheck/options.hpp"
#include "lngcheck/text_report.hpp"
#include "machine/host_files.hpp"

#include <string>
#include <vector>

namespace {

constexpr int usage_status = 2;

} // namespace

int main(int argc, char** argv) {
    using namespace zo;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string problem;
    const std::optional<lngcheck::options> options = lngcheck::parse_options(arguments, problem);
    if (!options) {
        machine::write_host_stream(machine::host_stream::error,
                                   "lngcheck: " + problem + "\n" + lngcheck::usage());
        return usage_status;
    }
    if (options->help) {
        machine::write_host_stream(machine::host_stream::output, lngcheck::usage());
        return 0;
    }
    const lngcheck::file_report report = lngcheck::check_file(options->file, options->languages);
    machine::write_host_stream(machine::host_stream::output,
                               options->json ? lngcheck::json_report(report, options->strict)
                                             : lngcheck::text_report(report));
    return lngcheck::exit_status(report, options->strict);
}
