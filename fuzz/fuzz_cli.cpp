// Command lines -> heaptest's and lngcheck's option readers, and every argument -> cli::shown.
// The input is the arguments, separated by NUL bytes; its first byte chooses the program. A line
// is refused with one line that shows nothing a terminal acts on, or read into options that keep
// their invariants and that the same options, written back as one canonical line, read again.
// Whatever shown answers is valid UTF-8 without a control or a layout character, and reads back
// to the very bytes it was given.
#include "cli/shown.hpp"
#include "fuzz/fuzz_support.hpp"
#include "lngcheck/options.hpp"
#include "strings/utf8.hpp"
#include "test/options.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zo::fuzz::require;

// A character a shown text may not hold: a control, a C1 control, a bidirectional control or a
// line or paragraph separator.
bool acts_on_a_terminal(char32_t c) {
    // Line feed and tab fall under the first test, so a text that passes is also a single line.
    // DEL is taken together with the C1 range, 0x7F to 0x9F.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// Decodes the text one character at a time. A decoded length of 0 counts as malformed UTF-8 and
// must end the loop, since i would otherwise never advance. The empty text passes.
bool safe_to_show(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const zo::utf8_char u = zo::decode_utf8(text, i);
        if (u.length == 0 || acts_on_a_terminal(u.c)) {
            return false;
        }
        i += u.length;
    }
    return true;
}

// Answers -1 for anything but a digit or a lower-case a to f, so read_back takes "\x1b" but not
// "\x1B".
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A shown text read back: "\\" a backslash, "\xNN" the byte, a letter escape its control byte;
// none when it holds another escape.
std::optional<std::string> read_back(std::string_view text) {
    // The two tables are paired by index and must keep the same order: 'n' is found at 3, and
    // controls[3] is the line feed.
    constexpr std::string_view letters = "abtnvfr";
    constexpr char controls[] = {'\a', '\b', '\t', '\n', '\v', '\f', '\r'};
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // A backslash that ends the text starts no escape.
        if (i + 1 >= text.size()) {
            return std::nullopt;
        }
        const char e = text[++i];
        if (e == '\\') {
            bytes += '\\';
        } else if (const std::size_t l = letters.find(e); l != std::string_view::npos) {
            bytes += controls[l];
        } else if (e == 'x' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            // For "\x1b" this is 1 * 16 + 11 = 27. The index then moves to the second digit, and
            // the loop's own step goes past it.
            bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

// Both checks are needed: a text that dropped the awkward bytes would pass the first and fail the
// second. When read_back answers none, the comparison is false, so an unknown escape fails here
// too.
void check_shown(const std::string& argument) {
    const std::string text = zo::cli::shown(argument);
    require(safe_to_show(text));
    require(read_back(text) == argument);
}

// The pointers lead into the strings of `arguments`, which must outlive the result and stay
// unchanged. The list ends with a null pointer, as the argv of main does.
std::vector<const char*> argv_of(const char* program, const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{program};
    for (const std::string& a : arguments) {
        argv.push_back(a.c_str());
    }
    argv.push_back(nullptr);
    return argv;
}

// The argv array is gone once this returns, and the strings of a temporary argument list soon
// after, so Parsed must own whatever it keeps of them.
template <class Parsed, class Parse>
Parsed parsed_from(const char* program, const std::vector<std::string>& arguments, Parse parse) {
    const std::vector<const char*> argv = argv_of(program, arguments);
    // The closing null pointer is not counted: two arguments make a vector of four entries and an
    // argc of 3.
    return parse(static_cast<int>(argv.size() - 1), argv.data());
}

bool is_language_name(std::string_view name) {
    return !name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "abcdefghijklmnopqrstuvwxyz0123456789_$") ==
                                std::string_view::npos;
}

// heaptest's options as one canonical line: every value after "=".
std::vector<std::string> canonical_line(const zo::options& o) {
    // An unset flag or optional value is expressed by leaving it out; the other values are written
    // even when they equal a default.
    std::vector<std::string> line;
    const auto flag = [&](bool set, const char* name) {
        if (set) {
            line.emplace_back(name);
        }
    };
    const auto value = [&](const char* name, const std::string& v) {
        line.push_back(std::string(name) + "=" + v);
    };
    flag(o.help, "--help");
    flag(o.version, "--version");
    flag(o.summary, "--summary");
    flag(o.json, "--json");
    if (o.iterations) {
        value("--iterations", std::to_string(*o.iterations));
    }
    value("--every", std::to_string(o.every));
    if (o.seed) {
        value("--seed", std::to_string(*o.seed));
    }
    value("--language", o.language);
    for (const auto& [name, path] :
         {std::pair{"--lng", &o.lng}, std::pair{"--map", &o.map}, std::pair{"--html", &o.html}}) {
        if (*path) {
            value(name, **path);
        }
    }
    // Indexed by the value of glyph_choice, so the names must stay in the order of its
    // enumerators.
    constexpr const char* glyphs[] = {"auto", "always", "never"};
    value("--glyphs", glyphs[static_cast<int>(o.glyphs)]);
    value("--error-exitcode", std::to_string(o.error_status));
    value("--check-every", std::to_string(o.check_every));
    return line;
}

// Compares field by field. A new option has to be added both here and in canonical_line, or its
// loss on the second reading goes unnoticed.
bool same_options(const zo::options& a, const zo::options& b) {
    return a.help == b.help && a.version == b.version && a.iterations == b.iterations &&
           a.language == b.language && a.summary == b.summary && a.json == b.json &&
           a.map == b.map && a.html == b.html && a.glyphs == b.glyphs && a.every == b.every &&
           a.seed == b.seed && a.error_status == b.error_status && a.lng == b.lng &&
           a.check_every == b.check_every;
}

void check_heaptest(const std::vector<std::string>& arguments) {
    const auto parse = [](int argc, const char* const* argv) {
        return zo::parse_options(argc, argv);
    };
    const zo::parsed_options parsed = parsed_from<zo::parsed_options>("heaptest", arguments, parse);
    // A refused line is checked for its complaint only; the options beside it are not looked at.
    if (!parsed.complaint.empty()) {
        require(safe_to_show(parsed.complaint));
        return;
    }
    const zo::options& o = parsed.chosen;
    require(!o.seed || (*o.seed >= zo::lowest_seed && *o.seed <= zo::highest_seed));
    require(o.error_status >= zo::lowest_error_status &&
            o.error_status <= zo::highest_error_status);
    require(is_language_name(o.language));
    require((!o.map || !o.map->empty()) && (!o.html || !o.html->empty()) &&
            (!o.lng || !o.lng->empty()));
    // JSON output excludes both the summary and forced glyphs; the other glyph choices may stand
    // beside it.
    require(!(o.json && o.summary) && !(o.json && o.glyphs == zo::glyph_choice::always));
    const zo::parsed_options again =
        parsed_from<zo::parsed_options>("heaptest", canonical_line(o), parse);
    require(again.complaint.empty() && same_options(again.chosen, o));
}

void check_lngcheck(const std::vector<std::string>& arguments) {
    const auto parse = [](int argc, const char* const* argv) {
        return zo::lngcheck::parse_options(argc, argv);
    };
    using zo::lngcheck::parsed_options;
    const parsed_options parsed = parsed_from<parsed_options>("lngcheck", arguments, parse);
    if (!parsed.complaint.empty()) {
        require(safe_to_show(parsed.complaint));
        return;
    }
    const zo::lngcheck::options& o = parsed.chosen;
    std::vector<std::string> line;
    // One argument for each entry, in the order they are held, so that the whole list can be
    // compared after the second reading.
    for (const std::string& language : o.languages) {
        require(!language.empty());
        line.push_back("--language=" + language);
    }
    for (const auto& [set, name] :
         {std::pair{o.strict, "--strict"}, std::pair{o.json, "--json"}, std::pair{o.help, "--help"},
          std::pair{o.version, "--version"}}) {
        if (set) {
            line.emplace_back(name);
        }
    }
    // "--" goes before the file so that a name such as "-x" is not offered as an option. Without
    // help or version the file is written even when empty, as an empty argument; with either of
    // them an empty file is left out.
    if (!o.file.empty() || (!o.help && !o.version)) {
        line.emplace_back("--");
        line.push_back(o.file);
    }
    const parsed_options again = parsed_from<parsed_options>("lngcheck", line, parse);
    require(again.complaint.empty());
    const zo::lngcheck::options& a = again.chosen;
    require(a.languages == o.languages && a.strict == o.strict && a.json == o.json &&
            a.help == o.help && a.version == o.version && a.file == o.file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The lowest bit decides: an odd first byte such as '1' (0x31) selects lngcheck, an even one
    // heaptest.
    const bool lngcheck = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> arguments;
    // The bound is inclusive so that a final NUL still yields an empty last argument: "a\0" has
    // size 2, gives "a" at 0, then "" at 2, and stops at 3. An empty rest gives no arguments at
    // all.
    for (std::size_t at = 0; !rest.empty() && at <= rest.size();) {
        // Without a further NUL, find answers npos, and the minimum turns that into the end of the
        // input.
        const std::size_t end = std::min(rest.find('\0', at), rest.size());
        arguments.emplace_back(rest.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& argument : arguments) {
        check_shown(argument);
    }
    if (lngcheck) {
        check_lngcheck(arguments);
    } else {
        check_heaptest(arguments);
    }
    return 0;
}
