// lng_parser: the grammar of language files. It reads the whole text in one pass (and re-reads the
// chosen line of each set), validates every line of every set, and appends to its target, for
// every set, the entries of the best language line for the selected language.
#pragma once

#include "except/raise_site.hpp"
#include "otherlib/scanner.hpp"

#include <cstdint>

namespace zo {

class memory_pool;
class message_store;
class parse_error;
class lng_parser_error;
struct message_entry;
struct message_set;

// Codes of the language-file grammar; their names are those of the "lng_parser codes" table.
// Thrown as std::int8_t values like the scanner's codes.
enum lng_code : std::int8_t {
    NoLangDef = 14,           // the header declares no language
    ExtraLangDef = 15,        // an eleventh language line, or an eleventh accepted language
    DupLang = 16,             // a language line repeats a language declared above it
    NoComma = 17,             // an element is followed by something other than a comma or line end
    NoStrings = 18,           // the text ends inside the header (no sets at all)
    LangNotListed = 19,       // no language line begins with the selected language
    LangNotDeclared = 20,     // a fallback or a set's language line names an undeclared language
    OpenBracketExpected = 21, // the first line after the header is not a set name
    SpaceNotAllowed = 22,     // a set name begins or ends with a blank
    LangNotMatched = 23,      // a set has no line in the selected language or its fallbacks
    NoColon = 24,             // a set's language identifier is not followed at once by ":"
    DigitOrString = 25,       // after a comma comes neither a number nor a text value
    NoString = 26,            // a text value is missing where one must stand
};

// A position in a text as errors show it, 0-based: the line counts the LFs before it (a CR is one
// more column, as is a tab), the column the bytes since the last LF.
struct lng_position {
    std::uint32_t line;
    std::uint32_t column;
};

lng_position position_in(const char* text_start, const char* at);

// lng_observer: told what the parser keeps for the selected language and where it stands in the
// text, for a tool that reports on a file. For each kept set in file order: `entry_kept` for each
// of its entries in file order, at the entry's text value (its opening delimiter or "*"), then
// `set_kept` with the set as stored, its "[", the language identifier that begins the kept line,
// and that line's language (the selected one or a fallback). The language's name is the
// parser's and the set's record moves when the set table grows, so both are valid during the call
// only; the set's name and entries live in the pool.
class lng_observer {
  public:
    virtual void entry_kept(const char* at) = 0;
    virtual void set_kept(const message_set& set, const char* name_at, const char* line_at,
                          const char* language) = 0;

  protected:
    ~lng_observer() = default;
};

// lng_parser: fields after the scanner's cursor, in this order.
// - `text_start`: the first character of the text; error positions are computed from it.
// - `pool`: the target's memory pool; `target`: the store that receives the sets. Neither owned.
// - `declared`: names of the declared languages in file order, `declared_count` of them used.
// - `accepted`: the selected language and its fallbacks in order of preference, `accepted_count`
//   used; `accepted_pos[i]` is the text position just after accepted name i.
// - `use_pool`: 1 while new texts go to the pool, 0 while they go to the heap; each grammar step
//   sets it before it creates texts.
// - `observer`: told of every kept set and entry; null (the program's case) unless a tool sets it
//   before `parse`. It never changes what the parse does.
// The parser owns the heap names in `declared` and `accepted` (unused elements are null) and
// releases them when destroyed. Set names, entries and kept texts go to the pool and belong to it.
class lng_parser : public text_scanner {
  public:
    static constexpr std::int16_t language_limit = 10;

    const char* text_start;
    memory_pool* pool;
    message_store* target;
    char* declared[language_limit] = {};
    char* accepted[language_limit] = {};
    const char* accepted_pos[language_limit] = {};
    std::int16_t declared_count = 0;
    std::int16_t accepted_count = 0;
    std::uint16_t use_pool = 0;
    lng_observer* observer = nullptr;

    lng_parser(message_store& store, memory_pool& text_pool, const char* text);
    // The same, from the addresses of the target and its pool, as the fields hold them.
    lng_parser(message_store* store, memory_pool* text_pool, const char* text)
        : lng_parser(*store, *text_pool, text) {}
    ~lng_parser();
    lng_parser(const lng_parser&) = delete;
    lng_parser& operator=(const lng_parser&) = delete;

    char* alloc_text(std::uint32_t n) override;

    // Parses the whole text for `language` (compared exactly) and appends the kept sets to the
    // target. Raises lng_parser_error for bad input and a Ctrl-Break; errors of the library pass
    // through unchanged.
    void parse(const char* language);

    // Reads the header alone, as `parse` reads it for a language that no line declares, and
    // raises NoLangDef when it declares none; `declared` then holds every declared language.
    // Raises as `parse` does.
    void parse_header();

    // Fills `error` with the offending line, the cursor's 0-based line and column, and `code`.
    void locate_error(parse_error& error, std::int8_t code) const;

    // The line-level primitives the grammar is built on.
    // A comment: from "%" to the line end, which stays.
    void skip_comment();
    // Moves to the first character of the next line holding more than blanks and a comment, or
    // to the NUL.
    void next_content_line();
    // Raises NoComma unless the cursor is on a comma; steps over it and the blanks after it.
    void expect_comma();
    // Raises NoColon unless the cursor is on a colon; steps over it and the blanks after it.
    void expect_colon();

  private:
    void continue_list();

    void parse_language_section(const char* language);
    void parse_language_line(const char* language);
    bool more_languages();
    bool is_declared(const char* name) const;
    void check_declared();
    void check_languages();
    void parse_sets();
    char* read_set_name();
    struct kept_line {
        const char* at;
        const char* language;
    };
    message_entry* choose_translation(kept_line& kept);
    std::int16_t language_preference();
    void skip_value_list();
    message_entry* read_value_list();
    message_entry* value_list(bool keep);
    message_entry* text_item(bool keep, message_entry* list);
    char* read_text_value(bool keep);
    std::int16_t read_number();
    void add_set(char* name, message_entry* entries);
    template <class Phases> void mapped(Phases phases);
    lng_parser_error located_error(const raise_site& site, std::int8_t code) const;
};

} // namespace zo
