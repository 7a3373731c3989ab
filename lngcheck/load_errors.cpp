#include "lngcheck/load_errors.hpp"

#include "except/error.hpp"
#include "except/error_classes.hpp"
#include "lngcheck/render.hpp"
#include "otherlib/parser.hpp"

#include <array>
#include <cstring>

namespace zo::lngcheck {

namespace {

// What each parse code means, in the tool's own words: element c + 1 for code c, -1 to 26, as
// the scanner, the value converter and the language-file grammar raise them.
constexpr std::array<const char*, 28> code_words = {
    "the file cannot be read",                                // -1
    "the file has more sets or lines than the program reads", // RunAway
    "the reading was interrupted",                            // UserEscape
    "a number may not have a decimal point",                  // PointNotAllowed
    "a number is larger than 32767",                          // OutOfRange
    "a number is missing",                                    // empty subfield
    "a number holds a character that is no digit",            // bad character
    "the reading failed unexpectedly",                        // UnexpectedException
    "the quote is not closed on this line",                   // NoClosingQuote
    "the text is not closed on this line",                    // NoClosingDelimiter
    "a name is expected here",                                // IdentifierExpected
    "a value is expected here",                               // value expected
    "only a comment may follow the set name",                 // EolExpected
    "a text may not end in a backslash",                      // EndsInBackslash
    "the name is too long",                                   // identifier too long
    "the header declares no language",                        // NoLangDef
    "the header declares more than ten languages",            // ExtraLangDef
    "this language is declared twice",                        // DupLang
    "a comma is expected here",                               // NoComma
    "the file holds no message set",                          // NoStrings
    "the header does not declare this language",              // LangNotListed
    "this language is not declared by the header",            // LangNotDeclared
    "a set name in [ ] is expected here",                     // OpenBracketExpected
    "a set name may not begin or end with a blank",           // SpaceNotAllowed
    "the set has no line for the language or its fallbacks",  // LangNotMatched
    "a colon is expected right after the language",           // NoColon
    "a number or a text is expected after the comma",         // DigitOrString
    "a text is expected here",                                // NoString
};

const char* words_of(std::int16_t code) {
    const int at = code + 1;
    return at >= 0 && at < static_cast<int>(code_words.size()) ? code_words[at] : "an error";
}

// The program places an undeclared language after its name (at the line end of a header line);
// the caret goes to the name's first character, the blanks between them passed over.
std::uint16_t name_start(const char* line, std::uint16_t column) {
    std::uint16_t at = column;
    while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) {
        --at;
    }
    const std::uint16_t end = at;
    while (at > 0 && text_scanner::is_ident_char(line[at - 1])) {
        --at;
    }
    return at < end ? at : column;
}

} // namespace

// Positions are 16-bit patterns that the program shows unsigned.
finding parse_error_finding(const lng_parser_error& e) {
    finding f = make_finding(severity::error, "parse-error",
                             std::string(words_of(e.code)) + " (" + e.code_text() + ", code " +
                                 std::to_string(e.code) + ")");
    const char* line = e.subject != nullptr ? e.subject : "";
    auto column = static_cast<std::uint16_t>(e.column);
    if (e.code == LangNotDeclared && line[0] == '#' && column <= std::strlen(line)) {
        column = name_start(line, column);
    }
    f.at = place{std::uint32_t{static_cast<std::uint16_t>(e.input_line)} + 1,
                 std::uint32_t{column} + 1};
    f.code = e.code;
    f.texts.push_back({"line", line});
    return f;
}

finding load_error_finding(const error& e) {
    return make_finding(severity::error, "load-error",
                        "the load ends with an error of " + escaped(e.file) + "(" +
                            std::to_string(e.line) + "): " + escaped(e.text()));
}

} // namespace zo::lngcheck
