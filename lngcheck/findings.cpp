/*
 * Builds findings, counts them by severity and derives the exit status from those counts. The
 * file's own findings and each language's go through one rule, so notes never make a report fail.
 */
#include "lngcheck/findings.hpp"

#include <algorithm>
#include <utility>

namespace zo::lngcheck {

const char* severity_name(severity level) {
    switch (level) {
    case severity::error:
        return "error";
    case severity::warning:
        return "warning";
    case severity::note:
        return "note";
    }
    return "error";
}

finding make_finding(severity level, std::string kind, std::string message) {
    finding f;
    f.level = level;
    f.kind = std::move(kind);
    f.message = std::move(message);
    return f;
}

std::size_t count_of(const std::vector<finding>& findings, severity level) {
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [&](const finding& f) { return f.level == level; }));
}

int exit_status(const file_report& report, bool strict) {
    const auto fails = [&](const std::vector<finding>& findings) {
        return count_of(findings, severity::error) > 0 ||
               (strict && count_of(findings, severity::warning) > 0);
    };
    // A file that could not be read has no language reports, so its own findings must be enough to
    // give 1.
    if (fails(report.findings)) {
        return 1;
    }
    for (const language_report& language : report.languages) {
        if (fails(language.findings)) {
            return 1;
        }
    }
    return 0;
}

} // namespace zo::lngcheck
