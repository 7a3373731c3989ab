#include "lngcheck/language_check.hpp"

#include "except/catalogue.hpp"
#include "except/error.hpp"
#include "except/error_classes.hpp"
#include "lngcheck/conversions.hpp"
#include "lngcheck/kept_sets.hpp"
#include "lngcheck/line_index.hpp"
#include "lngcheck/load_errors.hpp"
#include "lngcheck/nearest.hpp"
#include "lngcheck/render.hpp"
#include "otherlib/lngfile.hpp"
#include "otherlib/scanner.hpp"

#include <algorithm>
#include <map>

namespace zo::lngcheck {

namespace {

// A misspelt set name is at most this many edits from the name it stands for.
constexpr std::size_t suggestion_distance = 2;

std::string plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// "element 4" or "elements 4 to 15", 1-based.
std::string element_range(std::size_t first, std::size_t last) {
    if (first == last) {
        return "element " + std::to_string(first);
    }
    return "elements " + std::to_string(first) + " to " + std::to_string(last);
}

// "%s %d", or "(none)".
std::string conversions_shown(const char* format) {
    const std::string list = conversion_list(format);
    return list.empty() ? "(none)" : escaped(list);
}

// language_check: one load of the text for one language and the findings about what the program
// would take from it. The kept sets' names and entries are read while the loaded file lives.
class language_check {
  public:
    language_check(const std::string& text, const std::string& language)
        : text_(text), lines_(text) {
        report_.language = language;
    }

    language_report run() {
        for (const catalogued_set* known : message_catalogue()) {
            ++report_.counts.sets_known;
            report_.counts.elements_known += known->size();
        }
        kept_sets observer;
        try {
            const lng_file file(lng_text{text_.c_str()}, report_.language.c_str(), &observer);
            report_.loaded = true;
            for (const kept_set& set : observer.sets()) {
                check_set(set);
            }
            note_missing_sets();
        } catch (const lng_parser_error& e) {
            report_.findings.push_back(parse_error_finding(e));
        } catch (const error& e) {
            report_.findings.push_back(load_error_finding(e));
        }
        return report_;
    }

  private:
    const std::string& text_;
    const line_index lines_;
    language_report report_;
    std::map<std::string, place> first_place_; // the catalogued sets found so far

    place place_of(const char* at) const { return lines_.place_of(at); }

    finding& add(severity level, std::string kind, const std::string& set, std::string message,
                 std::optional<place> at) {
        finding f = make_finding(level, std::move(kind), std::move(message));
        f.set = set;
        f.at = at;
        report_.findings.push_back(std::move(f));
        return report_.findings.back();
    }

    // 1. A set the program never asks for, or asks for under a name near it.
    // 2. A second set of a name: the program only ever finds the first.
    // 3. A set kept from a fallback's line, then its elements.
    void check_set(const kept_set& set) {
        const std::string name = set.name;
        const place at = place_of(set.name_at);
        const catalogued_set* known = catalogued(set.name);
        if (known == nullptr) {
            report_unknown_set(name, at);
            return;
        }
        if (const auto first = first_place_.find(name); first != first_place_.end()) {
            add(severity::warning, "duplicate-set", name,
                "set " + quoted(name) + " is defined again; the program uses the one at line " +
                    std::to_string(first->second.line),
                at);
            return;
        }
        first_place_.emplace(name, at);
        ++report_.counts.sets_used;
        if (set.language != report_.language) {
            add(severity::note, "fallback", name,
                "set " + quoted(name) + " has no " + report_.language +
                    " line; the program shows its " + set.language + " texts",
                at);
        }
        check_elements(set, *known);
    }

    void report_unknown_set(const std::string& name, place at) {
        std::vector<std::string> names;
        for (const catalogued_set* known : message_catalogue()) {
            names.emplace_back(known->name());
        }
        const std::optional<std::string> nearest = nearest_name(name, names, suggestion_distance);
        std::string message = "set " + quoted(name) + " is not one the program asks for";
        if (nearest) {
            message += "; did you mean " + quoted(*nearest) + "?";
        }
        add(severity::warning, "unknown-set", name, std::move(message), at).suggestion = nearest;
    }

    // 1. The elements the program takes, each by the program's own rule.
    // 2. Fewer elements than the table: the rest keep their built-in texts.
    // 3. More: the program never reads them.
    void check_elements(const kept_set& set, const catalogued_set& known) {
        const std::string name = set.name;
        const std::vector<const char*> texts = set.texts();
        const std::size_t taken = std::min(texts.size(), known.size());
        for (std::size_t i = 0; i < taken; ++i) {
            check_element(name, i, texts[i], known, place_of(set.entries_at[i]));
            if (texts[i] != nullptr) {
                check_escapes(name, set.entries_at[i]);
            }
        }
        const std::string counted = "set " + quoted(name) + " has " +
                                    plural(texts.size(), "element") + " where the program takes " +
                                    std::to_string(known.size());
        if (texts.size() < known.size()) {
            const bool one = texts.size() + 1 == known.size();
            add(severity::warning, "element-count", name,
                counted + "; " + element_range(texts.size() + 1, known.size()) +
                    (one ? " keeps its built-in text" : " keep their built-in texts"),
                place_of(set.line_at));
        } else if (texts.size() > known.size()) {
            const bool one = texts.size() == known.size() + 1;
            add(severity::warning, "element-count", name,
                counted + "; " + element_range(known.size() + 1, texts.size()) +
                    (one ? " is ignored" : " are ignored"),
                place_of(set.entries_at[known.size()]));
        }
    }

    void check_element(const std::string& name, std::size_t i, const char* text,
                       const catalogued_set& known, place at) {
        const char* built_in = known.text(i);
        const std::string element = "element " + std::to_string(i + 1) + " of " + quoted(name);
        if (text == nullptr) {
            finding& f = add(severity::note, "absent", name,
                             element + " is \"*\"; the program shows its built-in text", at);
            f.element = i + 1;
            f.texts.push_back({"built-in", built_in});
            return;
        }
        if (accepts_message(text, built_in, known.kind(i))) {
            ++report_.counts.elements_translated;
            return;
        }
        finding& f =
            add(severity::warning, "conversions", name,
                element + ": conversions found " + conversions_shown(text) + ", expected " +
                    conversions_shown(built_in) + "; the program shows the built-in text",
                at);
        f.element = i + 1;
        f.texts.push_back({"translation", text});
        f.texts.push_back({"built-in", built_in});
        f.found = conversions_of(text);
        f.expected = conversions_of(built_in);
    }

    // A backslash before a character outside the escape table (a b f n r t v, and the backslash
    // itself) is dropped by the program, which reads the character as it stands. `at` is the
    // text's opening delimiter; the text ends at the first closing one on its line.
    void check_escapes(const std::string& name, const char* at) {
        const char closing = text_scanner::closing_delimiter(*at);
        constexpr std::string_view escape_letters = "abfnrtv\\";
        for (const char* p = at + 1; *p != closing && *p != '\0' && *p != '\r' && *p != '\n'; ++p) {
            if (*p != '\\') {
                continue;
            }
            if (p[1] == closing || p[1] == '\0' || p[1] == '\r' || p[1] == '\n') {
                return; // refused by the load already
            }
            ++p;
            if (escape_letters.find(*p) == std::string_view::npos) {
                const std::string c = quoted(std::string(1, *p));
                add(severity::warning, "no-escape", name,
                    "a backslash before " + c + " is no escape; the program drops it and reads " +
                        c,
                    place_of(p - 1));
            }
        }
    }

    // Sets the program asks for that the file does not hold.
    void note_missing_sets() {
        for (const catalogued_set* known : message_catalogue()) {
            const std::string name = known->name();
            if (first_place_.count(name) == 0) {
                add(severity::note, "missing-set", name,
                    "set " + quoted(name) + " is not in the file; the program shows its " +
                        (known->size() == 1 ? "built-in text" : "built-in texts"),
                    std::nullopt);
            }
        }
    }
};

} // namespace

language_report check_language(const std::string& text, const std::string& language) {
    return language_check(text, language).run();
}

} // namespace zo::lngcheck
