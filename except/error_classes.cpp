/*
 * Builds the user texts of the concrete errors and raises message_error for two failed conditions.
 * A formatting text method first asks its message tables for translations, then turns the code, if
 * there is one, into a table element, adds up an upper bound for the length and formats into the
 * shared error_text_buffer, so the answer lasts only until the next error text. message_error uses
 * no buffer and answers its own message or the looked-up one. error::what calls text and then
 * facts_line, which adds a second line for the memory errors. parse_error owns its subject on the
 * error heap and reaches code_text virtually, so lng_parser_error replaces only the code's name.
 */
#include "except/error_classes.hpp"

#include "except/except_sites.hpp"
#include "except/message_tables.hpp"
#include "except/messages.hpp"

#include <cstring>

namespace zo {

namespace {

constexpr const char* string_limit_key = "@$strlimit";

// Room for the numbers of a format, beyond the format's own length.
constexpr std::int32_t room_for_index = 6; // a 16-bit index: "-32768"
// Ten is enough even for the 11 characters of "-2147483648", because the format's length also
// counts the three characters of "%ld": 13 bytes hold the number and the NUL.
constexpr std::int32_t room_for_size = 10; // a 32-bit byte count
constexpr std::int32_t room_for_position = 10;
constexpr std::int32_t largest_text = 0x7FFF; // the shared buffer's capacity is a 16-bit count

message_table<1> range_error_format("range_error", message_kind::formats,
                                    {"index of %d is out of range"});
message_table<1> memory_error_format("memory_error", message_kind::formats,
                                     {"out of memory allocating %ld bytes"});
// Element i names failure code i - 1; codes outside 0..2 read as element 0.
message_table<4> memory_failure_codes("memory_failure codes", message_kind::texts,
                                      {"unknown", "EmptyList", "BadPtr1", "BadPtr2"});
message_table<1> memory_failure_format("memory_failure", message_kind::formats,
                                       {"memory failure: %s"});
// Set only when both tables report success, so a failed lookup is tried again at the next text.
bool memory_failure_looked_up = false;

// Element i names parse code i - 1; codes outside -1..13 read as element 0.
message_table<15> parse_error_codes("parse_error codes", message_kind::texts,
                                    {"Unknown Error.", "Internal error: RunAway.", "User escapted",
                                     "'.'not allowed", "Out of range", "Empty subfield",
                                     "Bad character", "Unexpected exception", "No closing quote",
                                     "No closing delimiter", "Identifier expected",
                                     "Value expected", "EOL expected", "String can't end in a '\\'",
                                     "identifier too long"});
// Formats without and with an input line, and the text shown when there is no subject, which is
// a %s argument of those formats and never itself a format.
message_table<3>
    parse_error_text("parse_error text",
                     {message_kind::formats, message_kind::formats, message_kind::texts},
                     {"col %d\n %s\n\"%s\"", "line %d, col %d\n%s\n\"%s\"", "--not available--"});

// Element i names code i + 14.
message_table<13> lng_parser_codes("lng_parser codes", message_kind::texts,
                                   {"NoLangDef", "ExtraLangDef", "DupLang", "NoComma", "NoStrings",
                                    "LangNotListed", "LangNotDeclared", "OpenBracketExpected",
                                    "SpaceNotAllowed", "LangNotMatched", "NoColon", "DigitOrString",
                                    "NoString"});
constexpr std::int16_t first_lng_parser_code = 14;
constexpr std::int16_t last_lng_parser_code = 26;

// Answers 32 bits so that the sums in the text methods can pass the 16-bit capacity without
// wrapping; reserve then limits them.
std::int32_t length(const char* text) {
    return static_cast<std::int32_t>(std::strlen(text));
}

} // namespace

// The tables and the key of this module, for the message catalogue (qualified: a name of the
// initialiser would otherwise mean the catalogue's own).
const message_table<1>& message_tables::range_error = zo::range_error_format;
// These are references, so the catalogue sees the very tables the text methods use, although the
// tables themselves are local to this module.
const message_table<1>& message_tables::memory_error = zo::memory_error_format;
const message_table<4>& message_tables::memory_failure_codes = zo::memory_failure_codes;
const message_table<1>& message_tables::memory_failure = zo::memory_failure_format;
const message_table<15>& message_tables::parse_error_codes = zo::parse_error_codes;
const message_table<3>& message_tables::parse_error_text = zo::parse_error_text;
const message_table<13>& message_tables::lng_parser_codes = zo::lng_parser_codes;
const char* const& message_tables::string_limit_key = zo::string_limit_key;

// An empty message is answered as it stands: its first character is the NUL, so the second is not
// read. The message must not be null.
const char* message_error::text() const {
    if (message[0] != '@' || message[1] != '$') {
        return message;
    }
    // Starting from the key means the key itself is shown when the lookup leaves `found` alone.
    const char* found = message;
    localize_messages(message, &found, 1);
    return found != nullptr ? found : message;
}

const char* range_error::text() const {
    range_error_format.localize();
    const char* fmt = range_error_format[0];
    return error_text_buffer.format_checked(length(fmt) + room_for_index, fmt, int{index});
}

const char* memory_error::text() const {
    memory_error_format.localize();
    const char* fmt = memory_error_format[0];
    return error_text_buffer.format_checked(length(fmt) + room_for_size, fmt, long{size});
}

const char* memory_failure::text() const {
    if (!memory_failure_looked_up) {
        // Both lookups run before their results are combined; joining the calls with && would skip
        // the format whenever the codes failed.
        const bool codes = memory_failure_codes.localize();
        const bool format = memory_failure_format.localize();
        memory_failure_looked_up = codes && format;
    }
    // Code 2 gives element 3, "BadPtr2"; code 7 becomes -1 and gives element 0, "unknown".
    const int c = code < 0 || code > 2 ? -1 : code;
    const char* name = memory_failure_codes[static_cast<std::size_t>(c + 1)];
    const char* fmt = memory_failure_format[0];
    // The two characters of "%s" leave room for the NUL: with the default format and "BadPtr2", 18
    // + 7 = 25 bytes are asked for and 24 are needed.
    return error_text_buffer.format_checked(length(fmt) + length(name), fmt, name);
}

std::size_t memory_error::facts_line(char* out, std::size_t room) const noexcept {
    if (!over_limit_) {
        return 0;
    }
    // The casts give the arguments the exact types that %llu and %lu read, whatever types stand
    // behind the fixed-width fields.
    return facts_writer(out, room)
        .put("%llu bytes asked: over the routing's limit of %lu bytes a request",
             static_cast<unsigned long long>(over_limit_->asked),
             static_cast<unsigned long>(over_limit_->limit))
        .length();
}

std::size_t memory_failure::facts_line(char* out, std::size_t room) const noexcept {
    if (table_) {
        return facts_writer(out, room)
            .put("all %u nodes of the node table describe blocks, %lu bytes free",
                 unsigned{table_->nodes}, static_cast<unsigned long>(table_->free_bytes))
            .length();
    }
    // Each constructor sets at most one of the two kinds of facts, so testing the table first
    // hides nothing.
    return facts_ ? name_pointer(out, room, *facts_) : 0;
}

parse_error::parse_error(const char* file, std::int16_t line)
    : error(file, line), code(-1), subject(nullptr), input_line(-1), column(0) {}

parse_error::parse_error(char* subject_copy, std::int16_t parse_code, std::int16_t at_column,
                         const char* file, std::int16_t line)
    : error(file, line), code(parse_code), subject(subject_copy), input_line(-1),
      column(at_column) {}

// The subject is duplicated because each object's destructor releases its own; sharing the pointer
// would release one block twice. If error_copy answers null, the copy shows the placeholder text
// instead.
parse_error::parse_error(const parse_error& other)
    : error(other), code(other.code), subject(error_copy(other.subject)),
      input_line(other.input_line), column(other.column) {}

parse_error::~parse_error() {
    release_error_block(subject);
}

void parse_error::fill(char* subject_copy, std::int16_t line_of_input, std::int16_t at_column,
                       std::int16_t parse_code) {
    // The old subject goes first, so `subject_copy` must be a different block from the one already
    // held.
    release_error_block(subject);
    subject = subject_copy;
    input_line = line_of_input;
    column = at_column;
    code = parse_code;
}

const char* parse_error::code_text() const {
    parse_error_codes.localize();
    // Code 13 gives element 14, the last; code 20 becomes -1 and gives element 0, "Unknown Error."
    const int c = code < -1 || code > 13 ? -1 : code;
    return parse_error_codes[static_cast<std::size_t>(c + 1)];
}

const char* parse_error::text() const {
    parse_error_text.localize();
    const bool with_line = input_line != -1;
    const char* fmt = parse_error_text[with_line ? 1 : 0];
    const char* diagnostic = code_text();
    const std::int32_t fixed = length(fmt) + length(diagnostic) + room_for_position;
    if (subject != nullptr && fixed + length(subject) > largest_text) {
        // A subject longer than the buffer can ever hold (a line of a 64 KB file) is shown cut.
        subject[fixed < largest_text ? largest_text - fixed : 0] = '\0';
    }
    const char* shown = subject != nullptr ? subject : parse_error_text[2];
    // In the line format the four conversions take 8 characters, which with room_for_position
    // gives 18 bytes for two numbers of at most 5 digits and the NUL.
    const std::int32_t n = fixed + length(shown);
    // Positions in a text of up to 65534 bytes fill all 16 bits: they are read unsigned, and the
    // line -1 (all bits set) means none.
    const int shown_column = static_cast<std::uint16_t>(column) + 1;
    if (with_line) {
        const int shown_line = static_cast<std::uint16_t>(input_line) + 1;
        return error_text_buffer.format_checked(n, fmt, shown_line, shown_column, diagnostic,
                                                shown);
    }
    return error_text_buffer.format_checked(n, fmt, shown_column, diagnostic, shown);
}

const char* lng_parser_error::code_text() const {
    lng_parser_codes.localize();
    // Code 14 gives element 0 and code 26 element 12; other codes, such as the -1 set at
    // construction, go to the parse codes.
    if (code >= first_lng_parser_code && code <= last_lng_parser_code) {
        return lng_parser_codes[static_cast<std::size_t>(code - first_lng_parser_code)];
    }
    return parse_error::code_text();
}

void check_string_limit(const char* text, std::size_t limit) {
    if (std::strlen(text) > limit) {
        // The error carries the constant key, not the text under test, so that text may disappear
        // while the error travels.
        throw message_error(string_limit_key, except_sites::string_limit.module,
                            except_sites::string_limit.line);
    }
}

// Only the pointer is kept, so the message must outlive the error and its copies, as a literal
// does; one that begins with "@$" is looked up when shown.
void error_check(bool condition, const char* message) {
    if (!condition) {
        throw message_error(message, except_sites::failed_check.module,
                            except_sites::failed_check.line);
    }
}

} // namespace zo
