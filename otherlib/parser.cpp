#include "otherlib/parser.hpp"

#include "except/error_classes.hpp"
#include "except/raise_site.hpp"
#include "file/pool.hpp"
#include "otherlib/message_store.hpp"
#include "strings/strcvt.hpp"
#include "strings/strings.hpp"
#include "zoheap/global.hpp"

#include <cstring>
#include <memory>
#include <new>

namespace zo {

namespace {

// Raise sites of otherlib\parser, lng_parser_error with the code the scanner raised, or
// UnexpectedException.
constexpr const char* module_name = "otherlib\\parser";
// the text breaks the grammar, or Ctrl-Break was pressed
constexpr raise_site scanner_code{module_name, raise_line{118}};
// something outside the error family was thrown
constexpr raise_site unexpected{module_name, raise_line{126}, raise_code{UnexpectedException}};

constexpr std::int16_t set_limit = 1000;
constexpr std::int16_t lines_per_set = 10;
constexpr std::int16_t no_preference = 999;
constexpr std::int16_t unused_language = -1;
constexpr std::int16_t whole_number = -1; // decimals of parse_fixed: no decimal point allowed
constexpr std::uint32_t largest_position = 0xFFFE;
constexpr char left_guillemet = '\xAE';

// A heap name held until it is stored or compared; released when a raise comes first.
struct heap_release {
    void operator()(char* text) const noexcept { zo::free(text); }
};
using heap_text = std::unique_ptr<char, heap_release>;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A number of at most four digits followed by anything but a digit or the decimal point cannot
// be out of range and holds no point: the converter's reading of it is its value and its length,
// read here directly. Answers false, reading nothing, for every other number, a signed one among
// them (it starts with no digit).
bool short_number(const char* p, std::int16_t& value) {
    std::int16_t v = 0;
    std::int16_t n = 0;
    for (; n < 4 && is_digit(p[n]); ++n) {
        v = static_cast<std::int16_t>(v * 10 + (p[n] - '0'));
    }
    if (n == 0 || is_digit(p[n]) || p[n] == separators[0]) {
        return false;
    }
    value = v;
    parse_position = n;
    return true;
}

bool is_text_opener(char c) {
    return c == '"' || c == '\'' || c == '<' || c == '{' || c == '(' || c == left_guillemet;
}

// Whether the character at p ends a line for an error's position: only an LF does. A CR is one
// more column, as is a tab, so a CR LF ends one line and a lone CR none.
bool ends_line(const char* p) {
    return *p == '\n';
}

// Positions are stored as 16-bit patterns, which the error shows unsigned; a text of up to 65534
// bytes never needs more, and a longer one in memory shows the largest position below FFFFh (the
// pattern that means "no line").
std::int16_t position_field(std::uint32_t n) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(n > largest_position ? largest_position : n));
}

// The chain of entries that value lists build runs backwards; this turns it around.
message_entry* reversed(message_entry* head) {
    message_entry* done = nullptr;
    while (head != nullptr) {
        message_entry* next = head->next;
        head->next = done;
        done = head;
        head = next;
    }
    return done;
}

} // namespace

lng_parser::lng_parser(message_store& store, memory_pool& text_pool, const char* text)
    : text_scanner(text), text_start(text), pool(&text_pool), target(&store) {}

lng_parser::~lng_parser() {
    for (std::int16_t i = 0; i < declared_count; ++i) {
        zo::free(declared[i]);
    }
    for (std::int16_t i = 0; i < accepted_count; ++i) {
        zo::free(accepted[i]);
    }
}

char* lng_parser::alloc_text(std::uint32_t n) {
    if (use_pool != 0) {
        return static_cast<char*>(pool->allocate(n));
    }
    return text_scanner::alloc_text(n);
}

// Runs phases of the parse with every raised code turned into an lng_parser_error at the cursor.
template <class Phases> void lng_parser::mapped(Phases phases) {
    try {
        phases();
    } catch (std::int8_t code) {
        throw located_error(scanner_code, code);
    } catch (const error&) {
        throw;
    } catch (...) {
        throw located_error(unexpected, static_cast<std::int8_t>(unexpected.code));
    }
}

// The three phases.
void lng_parser::parse(const char* language) {
    mapped([&] {
        parse_language_section(language);
        check_languages();
        parse_sets();
    });
}

// No identifier is empty, so every language line only declares its language.
void lng_parser::parse_header() {
    mapped([&] {
        parse_language_section("");
        check_declared();
    });
}

lng_parser_error lng_parser::located_error(const raise_site& site, std::int8_t code) const {
    lng_parser_error e(site.module, site.line);
    locate_error(e, code);
    return e;
}

lng_position position_in(const char* text_start, const char* at) {
    lng_position position{0, 0};
    for (const char* p = text_start; p < at; ++p) {
        if (ends_line(p)) {
            ++position.line;
            position.column = 0;
        } else {
            ++position.column;
        }
    }
    return position;
}

// 1. Count lines and columns from the text's start to the cursor, in 32 bits.
// 2. Copy the cursor's line, from its start to its line end, for the error.
// 3. Fill the error.
void lng_parser::locate_error(parse_error& error, std::int8_t code) const {
    const auto [line, column] = position_in(text_start, cursor);
    const char* line_start = cursor - column;
    const char* line_end = cursor;
    while (*line_end != '\0' && !is_line_end(*line_end)) {
        ++line_end;
    }
    const auto length = static_cast<std::size_t>(line_end - line_start);
    char* copy = static_cast<char*>(allocate_plain(length + 1));
    std::memcpy(copy, line_start, length);
    copy[length] = '\0';
    error.fill(copy, position_field(line), position_field(column), code);
}

void lng_parser::skip_comment() {
    skip_if_char('%', true);
}

void lng_parser::next_content_line() {
    do {
        check_break();
        skip_line_ends();
        skip_blanks();
        skip_comment();
    } while (*cursor != '\0' && is_line_end(*cursor));
}

void lng_parser::expect_comma() {
    if (*cursor != ',') {
        raise(NoComma);
    }
    ++cursor;
    skip_blanks();
}

void lng_parser::expect_colon() {
    if (*cursor != ':') {
        raise(NoColon);
    }
    ++cursor;
    skip_blanks();
}

// A value list goes on at the next content line where a line ends after a colon or a comma.
void lng_parser::continue_list() {
    skip_comment();
    if (at_line_end()) {
        next_content_line();
    }
}

// Empty, comment and language lines up to the first line that begins with anything else.
void lng_parser::parse_language_section(const char* language) {
    use_pool = 0;
    for (;;) {
        if (*cursor == '\0') {
            raise(NoStrings);
        }
        skip_line_ends();
        skip_blanks();
        if (at_line_end()) {
            continue;
        }
        if (*cursor == '#') {
            parse_language_line(language);
        } else if (*cursor == '%') {
            skip_comment();
        } else {
            return;
        }
    }
}

// 1. The declared language, at once after the "#"; it must be new and fit the table.
// 2. Another language: declare it; its further names are read and ignored.
// 3. The selected language: declare a copy; it and its fallbacks are the accepted languages.
void lng_parser::parse_language_line(const char* language) {
    ++cursor;
    heap_text name(read_identifier(false));
    if (is_declared(name.get())) {
        raise(DupLang);
    }
    if (declared_count == language_limit) {
        raise(ExtraLangDef);
    }
    if (std::strcmp(name.get(), language) != 0) {
        declared[declared_count++] = name.release();
        while (more_languages()) {
            read_identifier(true);
        }
        return;
    }
    declared[declared_count++] = str_duplicate(name.get());
    for (;;) {
        if (accepted_count == language_limit) {
            raise(ExtraLangDef);
        }
        accepted_pos[accepted_count] = cursor;
        accepted[accepted_count++] = name.release();
        if (!more_languages()) {
            return;
        }
        name.reset(read_identifier(false));
    }
}

// After a name of a language line: false at its end (a comment may close it), true after a
// comma and the blanks behind it, where the next name stands.
bool lng_parser::more_languages() {
    skip_blanks();
    if (at_line_end()) {
        return false;
    }
    if (*cursor == '%') {
        skip_comment();
        return false;
    }
    expect_comma();
    return true;
}

bool lng_parser::is_declared(const char* name) const {
    for (std::int16_t i = 0; i < declared_count; ++i) {
        if (std::strcmp(declared[i], name) == 0) {
            return true;
        }
    }
    return false;
}

void lng_parser::check_declared() {
    if (declared_count == 0) {
        raise(NoLangDef);
    }
}

// A fallback may be declared on a language line below the selected language's line, so the
// fallbacks are checked once the whole header is read.
void lng_parser::check_languages() {
    check_declared();
    if (accepted_count == 0) {
        raise(LangNotListed);
    }
    for (std::int16_t i = 1; i < accepted_count; ++i) {
        if (!is_declared(accepted[i])) {
            cursor = accepted_pos[i];
            raise(LangNotDeclared);
        }
    }
}

// 1. Up to the end of the text, at most 1000 sets.
// 2. The name line: the name, then only blanks and a comment.
// 3. The entries of the best language line, in file order; the observer hears of the set.
void lng_parser::parse_sets() {
    use_pool = 1;
    std::int16_t budget = set_limit;
    while (*cursor != '\0') {
        check_break();
        if (budget == 0) {
            raise(RunAway);
        }
        --budget;
        const char* name_at = cursor;
        char* name = read_set_name();
        skip_blanks();
        skip_comment();
        if (!at_line_end()) {
            raise(EolExpected);
        }
        kept_line kept{};
        add_set(name, reversed(choose_translation(kept)));
        if (observer != nullptr) {
            const plain_vararray<message_set>& sets = target->sets;
            observer->set_kept(sets[static_cast<std::int16_t>(sets.count - 1)], name_at, kept.at,
                               kept.language);
        }
    }
}

// Every set but the first starts where the previous one found a "[". An empty name has no blank
// at either end and is accepted.
char* lng_parser::read_set_name() {
    if (*cursor != '[') {
        raise(OpenBracketExpected);
    }
    char* name = read_delimited(false);
    const std::size_t length = std::strlen(name);
    if (length > 0 && (is_blank(name[0]) || is_blank(name[length - 1]))) {
        raise(SpaceNotAllowed);
    }
    return name;
}

// 1. Validate every language line of the set (at most 10), noting the best one: the lowest
//    preference wins, and of two equal ones the first.
// 2. Without a usable line, raise at the end of the name line.
// 3. Read the best line's values and go on from the set's end; `kept` tells where that line
//    begins and its language.
message_entry* lng_parser::choose_translation(kept_line& kept) {
    const char* set_start = cursor;
    std::int16_t best_preference = no_preference;
    const char* best_position = nullptr;
    const char* best_line = nullptr;
    use_pool = 0;
    std::int16_t budget = lines_per_set + 1;
    for (;;) {
        check_break();
        if (budget == 0) {
            raise(RunAway);
        }
        --budget;
        next_content_line();
        if (*cursor == '[' || *cursor == '\0') {
            break;
        }
        const char* line_start = cursor;
        const std::int16_t preference = language_preference();
        if (preference != unused_language && preference < best_preference) {
            best_preference = preference;
            best_position = cursor;
            best_line = line_start;
        }
        skip_value_list();
    }
    if (best_position == nullptr) {
        cursor = set_start;
        raise(LangNotMatched);
    }
    const char* set_end = cursor;
    cursor = best_position;
    message_entry* entries = read_value_list();
    cursor = set_end;
    kept = {best_line, accepted[best_preference]};
    return entries;
}

// The index of the line's language among the accepted ones, or -1 for a declared language that
// the selected language does not use.
std::int16_t lng_parser::language_preference() {
    const heap_text name(read_identifier(false));
    for (std::int16_t i = 0; i < accepted_count; ++i) {
        if (std::strcmp(accepted[i], name.get()) == 0) {
            return i;
        }
    }
    if (is_declared(name.get())) {
        return unused_language;
    }
    raise(LangNotDeclared);
}

void lng_parser::skip_value_list() {
    value_list(false);
}

message_entry* lng_parser::read_value_list() {
    return value_list(true);
}

// A value list, kept (new entries in front of the chain, so it runs backwards) or only validated.
// 1. The colon.
// 2. A text value.
// 3. The line end after it ends the list; otherwise a comma, then a number or the next text value.
// 4. The line end after a number ends the list; otherwise a comma and the next text value.
// Where a line ends after the colon or a comma, the list goes on at the next content line.
message_entry* lng_parser::value_list(bool keep) {
    if (keep) {
        use_pool = 1;
    }
    message_entry* list = nullptr;
    expect_colon();
    continue_list();
    for (;;) {
        list = text_item(keep, list);
        skip_comment();
        if (at_line_end()) {
            return list;
        }
        expect_comma();
        continue_list();
        if (is_digit(*cursor)) {
            const std::int16_t number = read_number();
            if (keep) {
                list->number = number;
            }
            skip_comment();
            if (at_line_end()) {
                return list;
            }
            expect_comma();
            continue_list();
        } else if (!is_text_opener(*cursor) && *cursor != '*') {
            raise(DigitOrString);
        }
    }
}

// One text value; kept, in a new entry (number 0) in front of the list.
message_entry* lng_parser::text_item(bool keep, message_entry* list) {
    if (!keep) {
        check_break();
        read_text_value(false);
        return nullptr;
    }
    auto* entry = ::new (pool->allocate(sizeof(message_entry))) message_entry{};
    if (observer != nullptr) {
        observer->entry_kept(cursor);
    }
    entry->next = list;
    entry->text = read_text_value(true);
    return entry;
}

// An asterisk (an absent text, null) or a delimited text.
char* lng_parser::read_text_value(bool keep) {
    if (*cursor == '*') {
        ++cursor;
        return nullptr;
    }
    if (!is_text_opener(*cursor)) {
        raise(NoString);
    }
    return read_delimited(!keep);
}

// A whole number read by the value converter. Its own parse error becomes a code of the grammar
// at the offending character, or just after the number for a value out of range. Offsets are
// unsigned 16-bit counts: the cursor never moves backwards.
std::int16_t lng_parser::read_number() {
    std::int16_t value = 0;
    if (!short_number(cursor, value)) {
        try {
            value = parse_fixed(cursor, whole_number);
        } catch (const parse_error& e) {
            cursor += static_cast<std::uint16_t>(e.column);
            raise(static_cast<std::int8_t>(e.code));
        }
    }
    cursor += parse_position;
    return value;
}

void lng_parser::add_set(char* name, message_entry* entries) {
    plain_vararray<message_set>& sets = target->sets;
    sets.insert(1, -1);
    message_set& set = sets[static_cast<std::int16_t>(sets.count - 1)];
    set.name = name;
    set.first = entries;
}

} // namespace zo
