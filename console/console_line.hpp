// console_line: one line of standard output built piece by piece without a format: texts are
// copied, numbers go through std::to_chars. The text is staged in a buffer inside the object and
// handed to the console when the buffer fills and at the line's end, so a line of any length costs
// no allocation and one console write per buffer.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace zo {

// console_line: fields in this order.
// - `buffer_`: the line's text not yet handed to the console, its first `used_` bytes.
// Invariant: used_ <= capacity.
class console_line {
  public:
    static constexpr std::size_t capacity = 8192;

    void put(char c) {
        make_room(1);
        buffer_[used_++] = c;
    }
    void put(std::string_view s) {
        if (s.size() <= capacity - used_) {
            std::memcpy(buffer_ + used_, s.data(), s.size());
            used_ += s.size();
        } else {
            put_in_pieces(s);
        }
    }
    template <std::integral T> void put_number(T value) {
        make_room(longest_number);
        used_ = static_cast<std::size_t>(
            std::to_chars(buffer_ + used_, buffer_ + capacity, value).ptr - buffer_);
    }
    // A fixed-point number with `places` digits after the point; its magnitude is below 10^15.
    void put_decimal(double value, int places);
    // Ends the line, hands it to the console and flushes the console, so a reader sees each line
    // as it is complete.
    void end();

  private:
    static constexpr std::size_t longest_number = 24; // any 64-bit integer, sign included

    void make_room(std::size_t n) {
        if (capacity - used_ < n) {
            hand_over();
        }
    }
    void hand_over();
    void put_in_pieces(std::string_view s);

    char buffer_[capacity];
    std::size_t used_ = 0;
};
static_assert(sizeof(console_line) == console_line::capacity + sizeof(std::size_t));

} // namespace zo
