#include "zoheap/dump_line.hpp"

#include <array>
#include <bit>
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

// "00" to "99", for two digits at a time.
constexpr auto digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// How many decimal digits `value` has, 1 for 0: estimated from its bit width (log10 2 is about
// 1233/4096), then corrected by one comparison.
[[gnu::always_inline]] inline std::size_t decimal_digits(unsigned long value) {
    static constexpr unsigned long powers[] = {1UL,
                                               10UL,
                                               100UL,
                                               1000UL,
                                               10000UL,
                                               100000UL,
                                               1000000UL,
                                               10000000UL,
                                               100000000UL,
                                               1000000000UL,
                                               10000000000UL,
                                               100000000000UL,
                                               1000000000000UL,
                                               10000000000000UL,
                                               100000000000000UL,
                                               1000000000000000UL,
                                               10000000000000000UL,
                                               100000000000000000UL,
                                               1000000000000000000UL,
                                               10000000000000000000UL};
    const auto estimate = static_cast<std::size_t>(std::bit_width(value)) * 1233 >> 12;
    return estimate + (value >= powers[estimate]) + (value == 0);
}

// The `n` decimal digits of `value` at `out`, two at a time from the lowest; answers their end.
[[gnu::always_inline]] inline char* put_digits(char* out, unsigned long value, std::size_t n) {
    char* const end = out + n;
    char* p = end;
    while (value >= 100) {
        const unsigned long pair = value % 100;
        value /= 100;
        p -= 2;
        std::memcpy(p, &digit_pairs[2 * pair], 2);
    }
    if (value >= 10) {
        std::memcpy(p - 2, &digit_pairs[2 * value], 2);
    } else {
        p[-1] = static_cast<char>('0' + value);
    }
    return end;
}

} // namespace

char* right_decimal(char* out, long value, int width) noexcept {
    const unsigned long magnitude =
        value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    const std::size_t digits = decimal_digits(magnitude);
    out = pad(out, ' ', digits + (value < 0), width);
    if (value < 0) {
        *out++ = '-';
    }
    return put_digits(out, magnitude, digits);
}

char* right_unsigned(char* out, unsigned long value, int width) noexcept {
    const std::size_t digits = decimal_digits(value);
    return put_digits(pad(out, ' ', digits, width), value, digits);
}

char* zero_hex(char* out, unsigned long value, int width) noexcept {
    static constexpr char hex_digits[] = "0123456789abcdef";
    const auto digits = static_cast<std::size_t>(value == 0 ? 1 : (std::bit_width(value) + 3) / 4);
    out = pad(out, '0', digits, width);
    char* const end = out + digits;
    for (char* p = end; p != out; value >>= 4) {
        *--p = hex_digits[value & 15];
    }
    return end;
}

char* left_text(char* out, const char* text, std::size_t length, int width) noexcept {
    std::memcpy(out, text, length);
    return pad(out + length, ' ', length, width);
}

} // namespace fields

namespace {

constexpr int verdict_width = 17;
// The line without its two texts, at its widest: the five numbers of the node at 32 bits and
// more, the status, the separators and the line end.
constexpr std::size_t widest_fixed_part = 6 * fields::widest_decimal + fields::widest_hex + 16;

std::size_t verdict_field(std::size_t verdict_length) noexcept {
    return verdict_length > verdict_width ? verdict_length : std::size_t{verdict_width};
}

} // namespace

node_line::node_line(std::int32_t k, const zoheap_node& n, const char* verdict_text) noexcept
    : index(k), node(&n), verdict(verdict_text), verdict_length(std::strlen(verdict_text)),
      comment(n.comment != nullptr ? n.comment : ""), comment_length(std::strlen(comment)) {}

std::size_t node_line::room() const noexcept {
    return widest_fixed_part + verdict_field(verdict_length) + comment_length;
}

// The verdict's field, the blank after it, the comment and the line end.
std::size_t node_line::texts_length() const noexcept {
    return verdict_field(verdict_length) + 1 + comment_length + 1;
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
