/*
 * Builds the plain-text report in two passes: first the findings, merged across languages and
 * sorted by place, then one summary line per language. The merged entries only point into the
 * file_report, so it must outlive them. Messages and quoted texts stay code page 437 until they
 * are appended to the output, where they become UTF-8.
 */
#include "lngcheck/text_report.hpp"

#include "cli/shown.hpp"
#include "lngcheck/render.hpp"

#include <algorithm>

namespace zo::lngcheck {

namespace {

// A finding as shown: once, with every language that has it.
struct shown_finding {
    // Not owned: points at an element of the report's own vectors, which must not change while the
    // entry is in use.
    const finding* what;
    std::vector<std::string> languages;
};

// By place; a finding without one comes after those with one.
bool in_file_order(const shown_finding& a, const shown_finding& b) {
    const std::optional<place>& p = a.what->at;
    const std::optional<place>& q = b.what->at;
    // Two findings without a place are equal in both directions, as a strict weak ordering needs.
    if (!p || !q) {
        return p && !q;
    }
    return std::pair(p->line, p->column) < std::pair(q->line, q->column);
}

// The file's findings, then each language's, a finding shared with an earlier language merged
// into its entry; then in file order.
std::vector<shown_finding> merged_findings(const file_report& report) {
    std::vector<shown_finding> shown;
    for (const finding& f : report.findings) {
        shown.push_back({&f, {}});
    }
    // The search for an equal finding starts here, so a language's finding is never merged into
    // one of the file as a whole, which is shown without brackets.
    const std::size_t first_of_languages = shown.size();
    for (const language_report& language : report.languages) {
        for (const finding& f : language.findings) {
            const auto same =
                std::find_if(shown.begin() + static_cast<long>(first_of_languages), shown.end(),
                             [&](const shown_finding& s) { return *s.what == f; });
            if (same != shown.end()) {
                same->languages.push_back(language.language);
            } else {
                shown.push_back({&f, {language.language}});
            }
        }
    }
    // Stability matters: findings at one place stay in the order collected, the file's own first,
    // then by language.
    std::stable_sort(shown.begin(), shown.end(), in_file_order);
    return shown;
}

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The first line: place, severity, message, languages.
std::string heading(const std::string& file, const shown_finding& s) {
    const finding& f = *s.what;
    std::string line = cli::shown(file);
    if (f.at) {
        line.append(":").append(std::to_string(f.at->line));
        line.append(":").append(std::to_string(f.at->column));
    }
    line.append(": ").append(severity_name(f.level)).append(": ").append(utf8_text(f.message));
    for (std::size_t i = 0; i < s.languages.size(); ++i) {
        line.append(i == 0 ? " [" : ", ").append(s.languages[i]);
    }
    if (!s.languages.empty()) {
        line += ']';
    }
    return line + '\n';
}

// A parse error's line with a caret under its column; every other text labelled and quoted.
std::string texts_below(const finding& f) {
    // The longest label sets the column where the texts start: with "translation" (11) and
    // "built-in" (8), 1 and 4 blanks follow the colons.
    std::size_t width = 0;
    for (const labelled_text& t : f.texts) {
        width = std::max(width, t.label.size());
    }
    std::string out;
    for (const labelled_text& t : f.texts) {
        if (f.kind == "parse-error") {
            // Places count from 1, caret_line from 0. Without a place the caret goes under the
            // first byte.
            const std::size_t column = f.at ? f.at->column - 1 : 0;
            out += shown_line(t.bytes) + "\n" + caret_line(t.bytes, column) + "\n";
        } else {
            out.append("  ").append(t.label).append(":");
            // The order matters: utf8_text first would turn a line end into \n, and quoted would
            // then double its backslash.
            out.append(width - t.label.size() + 1, ' ').append(utf8_text(quoted(t.bytes)));
            out += '\n';
        }
    }
    return out;
}

// The tally counts this language's findings before merging, so one shared by two languages counts
// in both summaries, and findings of the file as a whole count in none.
std::string summary_line(const std::string& file, const language_report& language) {
    const std::vector<finding>& f = language.findings;
    const std::string tally = plural(count_of(f, severity::error), "error") + ", " +
                              plural(count_of(f, severity::warning), "warning") + ", " +
                              plural(count_of(f, severity::note), "note");
    std::string line = cli::shown(file) + ": " + language.language + ": ";
    // After a failed load the usage counts are left out, as nothing was compared.
    if (!language.loaded) {
        return line + "not loaded; " + tally + "\n";
    }
    const summary& c = language.counts;
    return line + std::to_string(c.sets_used) + " of " + std::to_string(c.sets_known) +
           " sets used, " + std::to_string(c.elements_translated) + " of " +
           std::to_string(c.elements_known) + " elements translated; " + tally + "\n";
}

} // namespace

std::string text_report(const file_report& report) {
    std::string out;
    for (const shown_finding& s : merged_findings(report)) {
        out += heading(report.file, s) + texts_below(*s.what);
    }
    for (const language_report& language : report.languages) {
        out += summary_line(report.file, language);
    }
    return out;
}

} // namespace zo::lngcheck
