// What lngcheck finds in a language file: findings about the file as a whole and, for each
// language it checks, that language's findings and summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zo::lngcheck {

enum class severity { error, warning, note };

// The word a report shows for a severity: "error", "warning" or "note".
const char* severity_name(severity level);

// A place in the file, 1-based, as the program shows positions.
struct place {
    std::uint32_t line;
    std::uint32_t column;
    friend bool operator==(const place&, const place&) = default;
};

// A text that a finding shows, under a short label ("translation", "built-in", "line").
struct labelled_text {
    std::string label;
    std::string bytes; // code page 437, as the file or the program holds it
    friend bool operator==(const labelled_text&, const labelled_text&) = default;
};

// finding: one thing to report.
// - `kind`: a fixed word naming what was found ("parse-error", "conversions", ...).
// - `at`: where, when the finding has a place in the file.
// - `code`: the parse code of a parse error.
// - `message`: one line, code page 437 bytes with control bytes already escaped.
// - `set`, `element` (1-based), `suggestion`: what the finding is about, when it is about a set.
// - `texts`: the texts it shows; `found` and `expected`: the conversions of a format.
struct finding {
    severity level = severity::error;
    std::string kind;
    std::optional<place> at;
    std::optional<int> code;
    std::string message;
    std::optional<std::string> set;
    std::optional<std::size_t> element;
    std::optional<std::string> suggestion;
    std::vector<labelled_text> texts;
    std::vector<std::string> found;
    std::vector<std::string> expected;
    friend bool operator==(const finding&, const finding&) = default;
};

// How much of the program's texts a language takes from the file: sets and elements the program
// asks for (`known`) and those it takes from the file instead of its built-in texts.
struct summary {
    std::size_t sets_used = 0;
    std::size_t sets_known = 0;
    std::size_t elements_translated = 0;
    std::size_t elements_known = 0;
};

// language_report: one language of the file; `loaded` is false when the load failed, and then
// nothing is used or translated.
struct language_report {
    std::string language;
    bool loaded = false;
    std::vector<finding> findings;
    summary counts;
};

// file_report: findings about the whole file (reading it, its header, the languages asked for),
// then one report per language checked, in the order checked.
struct file_report {
    std::string file;
    std::vector<finding> findings;
    std::vector<language_report> languages;
};

finding make_finding(severity level, std::string kind, std::string message);

std::size_t count_of(const std::vector<finding>& findings, severity level);

// The exit status the findings give: 1 on an error, and with `strict` on a warning; else 0.
int exit_status(const file_report& report, bool strict);

} // namespace zo::lngcheck
