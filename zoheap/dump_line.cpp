#include "zoheap/dump_line.hpp"

#include <cstring>

namespace zo {

namespace fields {

namespace {

// Blanks or zeros before a value of `digits` characters, up to `width`.
[[gnu::always_inline]] inline char* pad(char* out, char with, std::size_t digits, int width) {
    for (std::size_t n = digits; n < static_cast<std::size_t>(width > 0 ? width : 0); ++n) {
        *out++ = with;
    }
    return out;
}

// The decimal digits of `value`, written backwards so that they end at `end`; answers their
// start.
[[gnu::always_inline]] inline char* digits_before(char* end, unsigned long value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

[[gnu::always_inline]] inline char* copy(char* out, const char* from, std::size_t n) {
    std::memcpy(out, from, n);
    return out + n;
}

} // namespace

char* right_decimal(char* out, long value, int width) noexcept {
    char digits[widest_decimal];
    char* const end = digits + sizeof digits;
    const unsigned long magnitude =
        value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    char* first = digits_before(end, magnitude);
    if (value < 0) {
        *--first = '-';
    }
    const auto n = static_cast<std::size_t>(end - first);
    return copy(pad(out, ' ', n, width), first, n);
}

char* right_unsigned(char* out, unsigned long value, int width) noexcept {
    char digits[widest_decimal];
    char* const end = digits + sizeof digits;
    const char* first = digits_before(end, value);
    const auto n = static_cast<std::size_t>(end - first);
    return copy(pad(out, ' ', n, width), first, n);
}

char* zero_hex(char* out, unsigned long value, int width) noexcept {
    static constexpr char hex_digits[] = "0123456789abcdef";
    char digits[widest_hex];
    char* const end = digits + sizeof digits;
    char* first = end;
    do {
        *--first = hex_digits[value % 16];
        value /= 16;
    } while (value != 0);
    const auto n = static_cast<std::size_t>(end - first);
    return copy(pad(out, '0', n, width), first, n);
}

char* left_text(char* out, const char* text, std::size_t length, int width) noexcept {
    return pad(copy(out, text, length), ' ', length, width);
}

} // namespace fields

namespace {

constexpr int verdict_width = 17;
// The line without its two texts, at its widest: the five numbers of the node at 32 bits and
// more, the status, the separators and the line end.
constexpr std::size_t widest_fixed_part = 6 * fields::widest_decimal + fields::widest_hex + 16;

} // namespace

node_line::node_line(std::int32_t k, const zoheap_node& n, const char* verdict_text) noexcept
    : index(k), node(&n), verdict(verdict_text), verdict_length(std::strlen(verdict_text)),
      comment(n.comment != nullptr ? n.comment : ""), comment_length(std::strlen(comment)) {}

std::size_t node_line::room() const noexcept {
    const std::size_t verdict_field =
        verdict_length > verdict_width ? verdict_length : std::size_t{verdict_width};
    return widest_fixed_part + verdict_field + comment_length;
}

// "%3d: %05lx %c %6ld %5u   %3d %3d  %-17s %s\n", field by field.
char* write_node_line(char* out, const node_line& line) noexcept {
    const zoheap_node& n = *line.node;
    out = fields::right_decimal(out, line.index, 3);
    *out++ = ':';
    *out++ = ' ';
    out = fields::zero_hex(out, n.start, 5);
    *out++ = ' ';
    *out++ = n.serial != 0 ? '+' : '-';
    *out++ = ' ';
    out = fields::right_decimal(out, static_cast<long>(n.size), 6);
    *out++ = ' ';
    out = fields::right_unsigned(out, n.serial, 5);
    out = fields::left_text(out, "   ", 3, 0);
    out = fields::right_decimal(out, n.next, 3);
    *out++ = ' ';
    out = fields::right_decimal(out, n.prev, 3);
    *out++ = ' ';
    *out++ = ' ';
    out = fields::left_text(out, line.verdict, line.verdict_length, verdict_width);
    *out++ = ' ';
    out = fields::left_text(out, line.comment, line.comment_length, 0);
    *out++ = '\n';
    return out;
}

} // namespace zo
