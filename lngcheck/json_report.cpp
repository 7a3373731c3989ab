/*
 * Turns a report into one JSON text, walking it from the top: the file's own findings, then each
 * language with its findings and summary. The helpers append to one shared writer, so the order of
 * calls is the order of keys in the document. Helpers that write members need an object already
 * open, while those for a finding or a language open and close their own. Status and severity
 * counts are not stored in the report but worked out here from the findings.
 */
#include "lngcheck/json_report.hpp"

#include "strings/json_writer.hpp"

namespace zo::lngcheck {

namespace {

// One document, indented; texts as UTF-8 (the file's code page 437 bytes as their characters).
using json_writer = zo::json_writer<string_sink, json_layout::document, json_charset::utf8>;

// A label as a key: "built-in" becomes "built_in".
std::string key_of(std::string label) {
    // The label is a copy, so the finding keeps its own spelling.
    for (char& c : label) {
        if (c == '-') {
            c = '_';
        }
    }
    return label;
}

void write_strings(json_writer& json, const std::vector<std::string>& items) {
    json.begin_array();
    for (const std::string& item : items) {
        json.text(item);
    }
    json.end_array();
}

void write_place(json_writer& json, const std::optional<place>& at) {
    json.key("line");
    // Both keys are written even without a place, as null, so a reader can rely on finding them.
    at ? json.number(at->line) : json.null();
    json.key("column");
    at ? json.number(at->column) : json.null();
}

// Adds members to the object that write_finding has open. Unlike the place and the code, an absent
// detail leaves no key at all.
void write_details(json_writer& json, const finding& f) {
    if (f.set) {
        json.key("set");
        json.text(*f.set);
    }
    if (f.element) {
        json.key("element");
        json.number(static_cast<std::int64_t>(*f.element));
    }
    if (f.suggestion) {
        json.key("suggestion");
        json.text(*f.suggestion);
    }
    if (!f.texts.empty()) {
        json.key("texts");
        json.begin_object();
        // Labels become keys of one object, so the texts of a finding need labels that still
        // differ once "-" is "_".
        for (const labelled_text& t : f.texts) {
            json.key(key_of(t.label));
            json.text(t.bytes);
        }
        json.end_object();
    }
    // The kind decides, not the lists: a translation that lost its only "%d" still shows an empty
    // "found" array beside the expected one.
    if (f.kind == "conversions") {
        json.key("conversions");
        json.begin_object();
        json.key("found");
        write_strings(json, f.found);
        json.key("expected");
        write_strings(json, f.expected);
        json.end_object();
    }
}

void write_finding(json_writer& json, const std::string& file, const finding& f) {
    json.begin_object();
    json.key("file");
    json.text(file, json_bytes::host);
    write_place(json, f.at);
    json.key("severity");
    json.text(severity_name(f.level));
    json.key("kind");
    json.text(f.kind);
    json.key("code");
    f.code ? json.number(*f.code) : json.null();
    json.key("message");
    json.text(f.message);
    write_details(json, f);
    json.end_object();
}

void write_findings(json_writer& json, const std::string& file,
                    const std::vector<finding>& findings) {
    json.key("findings");
    json.begin_array();
    for (const finding& f : findings) {
        write_finding(json, file, f);
    }
    json.end_array();
}

void write_count(json_writer& json, const char* name, std::size_t n) {
    json.key(name);
    json.number(static_cast<std::int64_t>(n));
}

void write_summary(json_writer& json, const language_report& language) {
    json.key("summary");
    json.begin_object();
    write_count(json, "sets_used", language.counts.sets_used);
    write_count(json, "sets_known", language.counts.sets_known);
    write_count(json, "elements_translated", language.counts.elements_translated);
    write_count(json, "elements_known", language.counts.elements_known);
    // These count this language's findings alone; those about the whole file enter no summary.
    write_count(json, "errors", count_of(language.findings, severity::error));
    write_count(json, "warnings", count_of(language.findings, severity::warning));
    write_count(json, "notes", count_of(language.findings, severity::note));
    json.end_object();
}

void write_language(json_writer& json, const std::string& file, const language_report& language) {
    json.begin_object();
    json.key("language");
    json.text(language.language);
    json.key("loaded");
    json.boolean(language.loaded);
    write_findings(json, file, language.findings);
    write_summary(json, language);
    json.end_object();
}

} // namespace

std::string json_report(const file_report& report, bool strict) {
    json_writer json;
    json.begin_object();
    json.key("file");
    json.text(report.file, json_bytes::host);
    json.key("status");
    // For a report holding one warning and no error this is 0, or 1 with strict.
    json.number(exit_status(report, strict));
    write_findings(json, report.file, report.findings);
    json.key("languages");
    json.begin_array();
    for (const language_report& language : report.languages) {
        write_language(json, report.file, language);
    }
    json.end_array();
    json.end_object();
    json.end();
    // Taken from the sink only after the outermost object is closed and the writer ended.
    return json.sink().text;
}

} // namespace zo::lngcheck
