// The dump's node line, "%3d: %05lx %c %6ld %5u   %3d %3d  %-17s %s\n", written by a small
// fixed-field writer instead of a formatter that parses its format at every call.
//
// Fixed-field writer: each primitive writes one conversion at `out`, with exactly printf's result
// for it, and answers the end of what it wrote (no NUL). A value wider than its field takes the
// room it needs, as printf gives it; the caller provides room for the wider of the two.
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <cstdint>

namespace zo {

namespace fields {

inline constexpr std::size_t widest_decimal = 20; // a sign and 19 digits, or 20 unsigned digits
inline constexpr std::size_t widest_hex = 16;
static_assert(sizeof(unsigned long) == 8, "the widths above are those of a 64-bit long");

// "%*ld": the value in decimal, a '-' before a negative one, blanks before both up to `width`.
char* right_decimal(char* out, long value, int width) noexcept;
// "%*lu" (and "%*u"): the value in decimal, blanks before it up to `width`.
char* right_unsigned(char* out, unsigned long value, int width) noexcept;
// "%0*lx": the value in lower-case hexadecimal, zeros before it up to `width`.
char* zero_hex(char* out, unsigned long value, int width) noexcept;
// "%-*s": the `length` characters of `text`, blanks after them up to `width`.
char* left_text(char* out, const char* text, std::size_t length, int width) noexcept;

} // namespace fields

// node_line: what the dump prints for node `index`, with the lengths of its two texts measured
// once. A null comment prints as an empty text. `room()` is the most that write_node_line writes;
// `texts_length()` is what the line takes from its verdict on (the verdict's field, a blank, the
// comment and the line end), so a line's numbers and its texts can be told apart.
struct node_line {
    std::int32_t index;
    const zoheap_node* node;
    const char* verdict;
    std::size_t verdict_length;
    const char* comment;
    std::size_t comment_length;

    node_line(std::int32_t k, const zoheap_node& n, const char* verdict_text) noexcept;
    std::size_t room() const noexcept;
    std::size_t texts_length() const noexcept;
};

// Writes the line at `out`, which has room() bytes, and answers its end.
char* write_node_line(char* out, const node_line& line) noexcept;

} // namespace zo
