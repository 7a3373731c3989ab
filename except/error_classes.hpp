// The concrete error classes, each with its fields, code table and text, on the root `error` of
// except/error.hpp; and the raise operations of the error module. Module names and lines given to
// constructors are what the user sees; every raiser keeps them in its table of raise sites
// (except/raise_site.hpp).
#pragma once

#include "except/block_facts.hpp"
#include "except/error.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zo {

// message_error: an error that carries its whole text. `message` is shown as it stands, or, when it
// begins with "@$", is an error-message key looked up in the message source at every display.
// Never owned; copies share it.
class message_error : public error {
  public:
    const char* message;

    message_error(const char* text_or_key, const char* file, std::int16_t line)
        : error(file, line), message(text_or_key) {}
    const char* text() const override;
};

// range_error: an index outside a container's bounds.
class range_error : public error {
  public:
    std::int16_t index;

    range_error(std::int16_t bad_index, const char* file, std::int16_t line)
        : error(file, line), index(bad_index) {}
    const char* text() const override;
};

// memory_error: an allocation the heap cannot satisfy; `size` is the byte count of the block it
// needed, the rounded request with its header.
// A request the global routing refuses carries what refused it, read through `over_limit` (null
// for none): `text` stays the size's text, and `what` adds the limit on a line of its own:
//   65536 bytes asked: over the routing's limit of 65535 bytes a request
class memory_error : public error {
  public:
    std::int32_t size;

    // The routing's refusal: the bytes asked for and the limit of one request.
    struct request_limit {
        std::uint64_t asked;
        std::uint32_t limit;
    };

    memory_error(std::int32_t bytes, const char* file, std::int16_t line)
        : error(file, line), size(bytes) {}
    memory_error(std::int32_t bytes, const request_limit& refused, const char* file,
                 std::int16_t line)
        : error(file, line), size(bytes), over_limit_(refused) {}
    const char* text() const override;
    const request_limit* over_limit() const noexcept {
        return over_limit_ ? &*over_limit_ : nullptr;
    }

  protected:
    std::size_t facts_line(char* out, std::size_t room) const noexcept override;

  private:
    std::optional<request_limit> over_limit_;
};

// node_table_facts: the node table of a heap whose block found no spare node (EmptyList): its
// size, every node of which describes a block, and the bytes free in those blocks.
struct node_table_facts {
    std::uint16_t nodes;
    std::uint32_t free_bytes;
};

// memory_failure: damage or a bad pointer found by the heap. Codes: 0 EmptyList, 1 BadPtr1,
// 2 BadPtr2; any other code reads as "unknown". A bad pointer's failure (BadPtr1, BadPtr2 from
// release, set_comment, node_of) carries the pointer's facts (except/block_facts.hpp), read
// through `facts` (null for none); `text` stays the code's text, and `what` adds the facts on a
// line in the dump's notation, as name_pointer writes it, here for a header overwritten from
// below (the host pointers shortened):
//   at 2a6c4 (0x55...c4): header 30583 names no block in use; the block here is
//   4: 2a6c2 (0x55...c2) + 20 serial 60 no comment; the block below is 3: ... serial 59 "x"
// An EmptyList failure carries its node table's facts (`table`), which what() shows as
//   all 500 nodes of the node table describe blocks, 480446 bytes free
class memory_failure : public error {
  public:
    std::int8_t code;

    memory_failure(std::int8_t failure_code, const char* file, std::int16_t line)
        : error(file, line), code(failure_code) {}
    memory_failure(std::int8_t failure_code, const pointer_facts& found, const char* file,
                   std::int16_t line)
        : error(file, line), code(failure_code), facts_(found) {}
    memory_failure(std::int8_t failure_code, const node_table_facts& table, const char* file,
                   std::int16_t line)
        : error(file, line), code(failure_code), table_(table) {}
    const char* text() const override;
    const pointer_facts* facts() const noexcept { return facts_ ? &*facts_ : nullptr; }
    const node_table_facts* table() const noexcept { return table_ ? &*table_ : nullptr; }

  protected:
    std::size_t facts_line(char* out, std::size_t room) const noexcept override;
    std::int32_t shown_code() const noexcept override { return code; }

  private:
    std::optional<pointer_facts> facts_;
    std::optional<node_table_facts> table_;
};

// parse_error: bad input found while reading text. `code` is a parse code (-1 none); `subject` a
// private heap copy (plain block) of the input to show, or null, released with the object and
// duplicated by copies; `input_line` the 0-based input line or -1; `column` the 0-based offset of
// the offending character. Inside a text of up to 65534 bytes both may need all 16 bits: they are
// stored as 16-bit patterns and shown unsigned (the line pattern FFFFh is -1, no line).
class parse_error : public error {
  public:
    std::int16_t code;
    char* subject;
    std::int16_t input_line;
    std::int16_t column;

    parse_error(const char* file, std::int16_t line);
    // Takes over `subject_copy`, a heap copy the raiser made.
    parse_error(char* subject_copy, std::int16_t parse_code, std::int16_t at_column,
                const char* file, std::int16_t line);
    parse_error(const parse_error& other);
    parse_error& operator=(const parse_error&) = delete;
    ~parse_error();

    // Fills an object built with the first constructor; takes over `subject_copy`.
    void fill(char* subject_copy, std::int16_t line_of_input, std::int16_t at_column,
              std::int16_t parse_code);
    const char* text() const override;
    virtual const char* code_text() const;

  protected:
    std::int32_t shown_code() const noexcept override { return code; }
};

// lng_parser_error: a parse_error of the language-file parser; its codes continue the parse codes
// with 14 to 26, named by the "lng_parser codes" table.
class lng_parser_error : public parse_error {
  public:
    lng_parser_error(const char* file, std::int16_t line) : parse_error(file, line) {}
    const char* code_text() const override;
};

// file_error: a failed file operation. `code` is the operation code (0 Signature ... 8 BadHandle;
// others read as unknown_error_text); `dos_error` the DOS error code that the DOS primitives last
// recorded, taken at construction; `handle` the DOS handle of the operation, -1 when none.
class file_error : public error {
  public:
    std::int16_t code;
    std::int16_t dos_error;
    std::int16_t handle;

    file_error(std::int16_t operation_code, std::int16_t dos_handle, const char* file,
               std::int16_t line);
    const char* text() const override;
    virtual const char* code_text() const;
    virtual const char* dos_text() const;

  protected:
    std::int32_t shown_code() const noexcept override { return code; }
};

// The module of the file names, which its file-name errors name; their line is the raiser's.
inline constexpr const char* filename_module = "file\\filename";

// Raises the file-name error `code` (0 dots, 1 wild, 2 back, 3 noName, 4 noDrive) as a
// message_error of filename_module with the given line.
[[noreturn]] void raise_filename_error(std::int16_t code, std::int16_t line);

// The name of the last critical error; resets the last code to 0. Codes outside 0..14 read as
// "CRIT_Unknown (code)" in a buffer of this operation, valid until the next call.
const char* critical_code_text();

enum memory_failure_code : std::int8_t { EmptyList = 0, BadPtr1 = 1, BadPtr2 = 2 };

// The string-limit error: a text longer than `limit` characters (equal is allowed) raises
// message_error("@$strlimit", "except", 166). Lengths are compared unwrapped.
void check_string_limit(const char* text, std::size_t limit);

// Raises message_error(message, "except", 173) when the condition is false.
void error_check(bool condition, const char* message);

} // namespace zo
