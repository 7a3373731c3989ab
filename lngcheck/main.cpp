// lngcheck: checks a language file for translators, for every language it holds, and reports
// where it breaks or differs from what the program asks for, as FILE:LINE:COL lines or JSON.
#include "cli/command_line.hpp"
#include "cli/version.hpp"
#include "lngcheck/check.hpp"
#include "lngcheck/json_report.hpp"
#include "lngcheck/options.hpp"
#include "lngcheck/text_report.hpp"
#include "machine/host_files.hpp"

#include <string>

int main(int argc, char** argv) {
    using namespace zo;
    const lngcheck::parsed_options parsed = lngcheck::parse_options(argc, argv);
    if (!parsed.complaint.empty()) {
        return cli::report_usage_error("lngcheck", parsed.complaint);
    }
    const lngcheck::options& options = parsed.chosen;
    if (options.help) {
        machine::write_host_stream(machine::host_stream::output, lngcheck::usage());
        return 0;
    }
    if (options.version) {
        machine::write_host_stream(machine::host_stream::output, cli::version_text("lngcheck"));
        return 0;
    }
    const lngcheck::file_report report = lngcheck::check_file(options.file, options.languages);
    machine::write_host_stream(machine::host_stream::output,
                               options.json ? lngcheck::json_report(report, options.strict)
                                            : lngcheck::text_report(report));
    return lngcheck::exit_status(report, options.strict);
}
