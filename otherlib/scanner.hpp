// text_scanner: a cursor over a NUL-terminated text that lies whole in memory, with the primitives
// from which the language-file grammar is built. Bad input raises a bare one-byte code (not an
// error object); the language-file parser turns every code into an lng_parser_error at one place.
#pragma once

#include "console/break_flag.hpp"

#include <array>
#include <cstdint>

namespace zo {

// Parse codes that reading a language file raises, by the scanner, the grammar, or (2 and 3) the
// value converter under the grammar's numbers; their names are those of the "parse_error codes"
// table. Thrown as std::int8_t values by themselves.
enum scan_code : std::int8_t {
    RunAway = 0,             // a loop of the grammar ran past its budget of sets or lines
    UserEscape = 1,          // Ctrl-Break was pressed while the text was read
    PointNotAllowed = 2,     // a number holds a decimal point
    OutOfRange = 3,          // a number exceeds 32767 (or its digits the converter)
    UnexpectedException = 6, // something neither a code nor a library error was thrown
    NoClosingQuote = 7,      // a quoted text runs into the line end
    NoClosingDelimiter = 8,  // a text opened by ( < [ { or AEh runs into the line end
    IdentifierExpected = 9,  // no identifier character where an identifier must stand
    EolExpected = 11,        // more than a comment after a set name
    EndsInBackslash = 12,    // a text to keep ends in a backslash, as one before its delimiter
};

// text_scanner: one field, `cursor`, the current character; every primitive reads the character
// under it and only moves it forward. The scanner owns nothing: the text belongs to its caller,
// every new text it answers to whoever receives it. New texts get their storage from the virtual
// `alloc_text`, the one virtual operation; the scanner's own takes a plain heap block.
// Blanks are space and tab, line ends CR and LF, identifier characters A-Z a-z 0-9 _ $.
class text_scanner {
  public:
    const char* cursor;

    explicit text_scanner(const char* text) : cursor(text) {}

    // n bytes for a new text.
    virtual char* alloc_text(std::uint32_t n);

    [[noreturn]] static void raise(std::int8_t code);
    // Takes the Ctrl-Break flag and clears it; raises UserEscape when it was set.
    static void check_break();
    void skip_line_ends();
    void skip_blanks();
    // The cursor is on a CR, an LF or the NUL.
    bool at_line_end() const { return is_line_end_or_nul(*cursor); }
    static bool is_ident_char(char c);
    static char closing_delimiter(char c);

    // A new text made of the span from first to last (last included; last is the character
    // before first for an empty span), escapes translated. Counts the result first, then asks
    // alloc_text for exactly that many bytes and the NUL; a span without a backslash is copied as
    // one block. Raises EndsInBackslash when the character at last is a backslash.
    char* make_text(const char* first, const char* last);
    // Produces n characters from source into destination: a backslash and the character after it
    // give one byte, from the escape table for a b f n r t v, else that character itself.
    static void unescape(char* destination, const char* source, std::uint32_t n);

    // The primitives below create no text and answer null when `skip` is set; they validate and
    // move the cursor the same way either way.
    // The cursor is on an opening delimiter: the text up to its first closing delimiter on the same
    // line, then the blanks after it are skipped.
    char* read_delimited(bool skip);
    // One or more identifier characters; the blanks after them are not skipped.
    char* read_identifier(bool skip);
    // From the first non-blank to the line end, trailing blanks dropped; the line end stays.
    char* read_rest_of_line(bool skip);
    // On c: steps over it and answers read_rest_of_line; otherwise null with the cursor unmoved.
    char* skip_if_char(char c, bool skip);

  protected:
    char* copy_text(const char* first, const char* end);
    // A delimited text runs into the line end or the NUL at `at`: the cursor goes there.
    [[noreturn]] void raise_unclosed(const char* at, bool quote);
    static bool is_blank(char c) { return c == ' ' || c == '\t'; }
    static bool is_line_end(char c) { return c == '\r' || c == '\n'; }
    // One test for the common case: every character above CR is neither.
    static bool is_line_end_or_nul(char c) {
        return static_cast<unsigned char>(c) <= '\r' && (c == '\0' || is_line_end(c));
    }
};

// What the scan of a delimited text looks for, per character: a line end or the NUL, which end
// the text too early, and the backslash, which tells the text holds an escape.
namespace delimited_scan {
inline constexpr unsigned char ends_early = 1;
inline constexpr unsigned char escape = 2;
inline constexpr auto classes = [] {
    std::array<unsigned char, 256> table{};
    table['\0'] = ends_early;
    table['\r'] = ends_early;
    table['\n'] = ends_early;
    table['\\'] = escape;
    return table;
}();
} // namespace delimited_scan

// The primitives that run at almost every character, inline: the grammar calls them per token.
// Their loops step a local copy of the cursor: a character read could otherwise be taken for a
// read of the cursor itself, which would then be stored and read back at every step.

// Every token polls the flag: a plain load first, and the exchange that takes the flag only when
// it is set, so no press is lost and the common case costs no locked operation.
inline void text_scanner::check_break() {
    if (break_flag.load(std::memory_order_relaxed) != 0 && take_break_flag() != 0) {
        raise(UserEscape);
    }
}

inline void text_scanner::skip_line_ends() {
    check_break();
    const char* p = cursor;
    while (is_line_end(*p)) {
        ++p;
    }
    cursor = p;
}

inline void text_scanner::skip_blanks() {
    check_break();
    const char* p = cursor;
    while (is_blank(*p)) {
        ++p;
    }
    cursor = p;
}

inline char text_scanner::closing_delimiter(char c) {
    constexpr char left_guillemet = '\xAE'; // the guillemets of code page 437
    constexpr char right_guillemet = '\xAF';
    switch (c) {
    case '(':
        return ')';
    case '<':
        return '>';
    case '[':
        return ']';
    case '{':
        return '}';
    case left_guillemet:
        return right_guillemet;
    default:
        return c;
    }
}

inline bool text_scanner::is_ident_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

// 1. Step over the opening delimiter; the text starts after it.
// 2. Find the closing delimiter on the same line; only a text that is kept needs to know whether
//    the scan passed a backslash.
// 3. Step over it and the blanks after it.
// 4. Make the text (the first closing delimiter ends it, escaped or not); one that the scan saw
//    no backslash in is copied as it stands.
inline char* text_scanner::read_delimited(bool skip) {
    const char opening = *cursor++;
    const char closing = closing_delimiter(opening);
    const char* const start = cursor;
    check_break();
    const char* end = start;
    unsigned char seen = 0;
    if (skip) {
        for (char c = *end; c != closing; c = *++end) {
            if (is_line_end_or_nul(c)) {
                raise_unclosed(end, opening == closing);
            }
        }
    } else {
        for (char c = *end; c != closing; c = *++end) {
            const unsigned char found = delimited_scan::classes[static_cast<unsigned char>(c)];
            if ((found & delimited_scan::ends_early) != 0) {
                raise_unclosed(end, opening == closing);
            }
            seen |= found;
        }
    }
    cursor = end + 1;
    skip_blanks();
    if (skip) {
        return nullptr;
    }
    return (seen & delimited_scan::escape) != 0 ? make_text(start, end - 1) : copy_text(start, end);
}

inline char* text_scanner::skip_if_char(char c, bool skip) {
    if (*cursor != c) {
        return nullptr;
    }
    ++cursor;
    return read_rest_of_line(skip);
}

} // namespace zo
