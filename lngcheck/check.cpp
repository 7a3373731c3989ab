#include "lngcheck/check.hpp"

#include "except/error_classes.hpp"
#include "lngcheck/language_check.hpp"
#include "lngcheck/load_errors.hpp"
#include "lngcheck/render.hpp"
#include "machine/host_files.hpp"
#include "otherlib/lngfile.hpp"

#include <algorithm>

namespace zo::lngcheck {

namespace {

// The declared languages, or a finding about the header that prevents every load.
std::vector<std::string> declared_languages(const std::string& text,
                                            std::vector<finding>& findings) {
    std::vector<std::string> names;
    try {
        const lng_declarations declared(lng_text{text.c_str()});
        for (std::int16_t i = 0; i < declared.count(); ++i) {
            names.emplace_back(declared[i]);
        }
    } catch (const lng_parser_error& e) {
        findings.push_back(parse_error_finding(e));
    } catch (const error& e) {
        findings.push_back(load_error_finding(e));
    }
    return names;
}

finding unknown_language(const std::string& language) {
    return make_finding(severity::error, "unknown-language",
                        "language " + quoted(language) + " is not declared by the header");
}

} // namespace

// 1. The file's bytes, read as the whole-file reader would take them.
// 2. The header, read once for every language.
// 3. Each language asked for (once), or each declared one and the program's default language,
//    whose load, when the header does not declare it, fails as the program's does.
file_report check_file(const std::string& path, const std::vector<std::string>& languages) {
    file_report report;
    report.file = path;
    const machine::host_file_text file = machine::read_host_file(path.c_str());
    if (!file.read) {
        report.findings.push_back(make_finding(severity::error, "read-error",
                                               "cannot read the file: " + escaped(file.failure)));
        return report;
    }
    const std::vector<std::string> declared = declared_languages(file.bytes, report.findings);
    if (declared.empty()) {
        return report;
    }
    std::vector<std::string> asked = languages;
    if (asked.empty()) {
        asked = declared;
        asked.emplace_back(default_language);
    }
    std::vector<std::string> checked;
    for (const std::string& language : asked) {
        if (std::find(checked.begin(), checked.end(), language) != checked.end()) {
            continue;
        }
        checked.push_back(language);
        if (!languages.empty() &&
            std::find(declared.begin(), declared.end(), language) == declared.end()) {
            report.findings.push_back(unknown_language(language));
            continue;
        }
        report.languages.push_back(check_language(file.bytes, language));
    }
    return report;
}

} // namespace zo::lngcheck
