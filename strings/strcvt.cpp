#include "strings/strcvt.hpp"

#include "except/error_classes.hpp"
#include "except/raise_site.hpp"
#include "zoheap/global.hpp"

#include <cstddef>
#include <cstring>

namespace zo {

const char* separators = ".,+-";
std::uint16_t parse_position = 0;

namespace {

// Raise sites of strcvt: parse_error with a parse code, then the one message_error.
constexpr const char* module_name = "strcvt";
// a point in a whole number, or a second one
constexpr raise_site point_not_allowed{module_name, raise_line{84}, raise_code{2}};
// more digits than 32 bits hold, or past 65535
constexpr raise_site digits_overflow{module_name, raise_line{84}, raise_code{3}};
// no digit where the number starts
constexpr raise_site no_digit{module_name, raise_line{84}, raise_code{4}};
// the scaled value is outside -32768..32767
constexpr raise_site value_out_of_range{module_name, raise_line{128}, raise_code{3}};
// the caller's buffer cannot hold the formatted text
constexpr raise_site too_short{module_name, raise_line{154}};
constexpr const char* too_short_text = "string too short to format value";

constexpr std::int16_t whole_number = -1;               // decimals of a number without a point
constexpr std::uint32_t largest_magnitude = 0xFFFFFFFF; // what the accumulator can hold
constexpr std::uint32_t first_unsafe = 429496729;       // from here on ten times would overflow
constexpr std::int32_t last_position = 0xFFFF;          // the number must end by it
constexpr std::size_t longest_subject = 0xFFFE;         // what a 16-bit block request holds
constexpr std::size_t format_buffer_size = 12;

char format_buffer[format_buffer_size];

// The subject of a parse error: a plain heap copy of the text from its start, cut after
// `longest_subject` characters, so a text longer than any block still gets its parse error.
char* subject_copy(const char* text) {
    std::size_t n = 0;
    while (n < longest_subject && text[n] != '\0') {
        ++n;
    }
    char* copy = static_cast<char*>(allocate_plain(n + 1));
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// One reading of a number by parse_fixed: the text, where the reading stands, and what it has
// seen so far. `accumulator_` is the magnitude read so far; `after_point_` counts the digits
// after the decimal point (0 while there is none); `digits_` counts all digits.
class number_reader {
  public:
    number_reader(const char* text, std::int16_t decimals) : text_(text), decimals_(decimals) {}

    // 1. An optional sign.
    // 2. Points and digits up to the first other character.
    // 3. At least one digit.
    // 4. Zeros appended up to `decimals` digits after the point.
    // 5. The position of the character that ended the number.
    // 6. The scaled value within 16 bits.
    // 7. The value, negated for a minus sign.
    std::int16_t read() {
        read_sign();
        while (read_character()) {
            ++position_;
        }
        if (digits_ == 0) {
            fail(no_digit);
        }
        pad_decimals();
        parse_position = static_cast<std::uint16_t>(position_);
        check_range();
        return value();
    }

  private:
    const char* text_;
    std::int16_t decimals_;
    std::int32_t position_ = 0;
    std::uint32_t accumulator_ = 0;
    bool negative_ = false;
    bool point_seen_ = false;
    std::int32_t after_point_ = 0;
    std::int32_t digits_ = 0;

    void read_sign() {
        if (text_[0] == separators[3]) {
            negative_ = true;
            position_ = 1;
        } else if (text_[0] == separators[2]) {
            position_ = 1;
        }
    }

    // Reads the character at the position; false when it ends the number.
    bool read_character() {
        const char c = text_[position_];
        const bool point = c == separators[0];
        const bool digit = c >= '0' && c <= '9';
        if (!point && !digit) {
            return false;
        }
        if (position_ == last_position) {
            fail(digits_overflow); // the number's end would not fit a 16-bit position
        }
        if (point) {
            read_point();
        } else {
            read_digit(static_cast<std::uint32_t>(c - '0'));
        }
        return true;
    }

    void read_point() {
        if (decimals_ == whole_number || point_seen_) {
            fail(point_not_allowed);
        }
        point_seen_ = true;
        after_point_ = 0;
    }

    // Digits up to `decimals` after the point count; the next one rounds; later ones are dropped.
    void read_digit(std::uint32_t d) {
        if (!point_seen_ || after_point_ < decimals_) {
            accumulate(d);
        } else if (after_point_ == decimals_) {
            round_on(d);
        }
        ++digits_;
        if (point_seen_) {
            ++after_point_;
        }
    }

    void round_on(std::uint32_t d) {
        if (d < 5) {
            return;
        }
        if (accumulator_ == largest_magnitude) {
            fail(digits_overflow);
        }
        ++accumulator_;
    }

    void pad_decimals() {
        for (std::int32_t k = after_point_; k < decimals_; ++k) {
            accumulate(0);
        }
    }

    void accumulate(std::uint32_t d) {
        if (accumulator_ >= first_unsafe) {
            fail(digits_overflow);
        }
        accumulator_ *= 10;
        if (accumulator_ > largest_magnitude - d) {
            fail(digits_overflow);
        }
        accumulator_ += d;
    }

    void check_range() const {
        const std::uint32_t largest = negative_ ? 32768 : 32767;
        if (accumulator_ > largest) {
            fail(value_out_of_range);
        }
    }

    std::int16_t value() const {
        const auto magnitude = static_cast<std::int32_t>(accumulator_);
        return static_cast<std::int16_t>(negative_ ? -magnitude : magnitude);
    }

    // Raises at the current position with a copy of the text as subject.
    [[noreturn]] void fail(const raise_site& site) const {
        parse_position = static_cast<std::uint16_t>(position_);
        throw parse_error(subject_copy(text_), site.code, static_cast<std::int16_t>(parse_position),
                          site.module, site.line);
    }
};

std::uint32_t magnitude_of(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return value < 0 ? 0u - bits : bits;
}

[[noreturn]] void raise_too_short() {
    throw message_error(too_short_text, too_short.module, too_short.line);
}

// Places c in front of the text that starts at p, inside buffer; answers the new start.
char* place(char* buffer, char* p, char c) {
    if (p == buffer) {
        raise_too_short();
    }
    *--p = c;
    return p;
}

} // namespace

std::int16_t parse_fixed(const char* text, std::int16_t decimals) {
    return number_reader(text, decimals).read();
}

// 1. Note the sign; go on with the magnitude.
// 2. The NUL takes the last byte; the text grows leftwards in front of it.
// 3. Digits from the lowest, with the decimal point after `decimals` of them, until the value is
//    used up and every decimal place is written.
// 4. The minus sign.
char* format_fixed(char* buffer, std::uint16_t size, std::int32_t value, std::int16_t decimals) {
    const bool negative = value < 0;
    std::uint32_t rest = magnitude_of(value);
    if (size == 0) {
        raise_too_short(); // not even the NUL fits
    }
    char* p = buffer + size - 1;
    *p = '\0';
    for (std::int32_t places = decimals; rest != 0 || places >= 0; --places) {
        if (places == 0) {
            p = place(buffer, p, separators[0]);
        }
        p = place(buffer, p, static_cast<char>('0' + rest % 10));
        rest /= 10;
    }
    if (negative) {
        p = place(buffer, p, separators[3]);
    }
    return p;
}

const char* format_value(std::int32_t value, std::int16_t decimals) {
    return format_fixed(format_buffer, format_buffer_size, value, decimals);
}

} // namespace zo
