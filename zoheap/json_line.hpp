// json_line: one JSON value on one line of standard output, written through the console.
//
// The text is staged in a buffer inside the object and handed to the console when the buffer
// fills and at the line's end, so a line of any length costs no allocation and one console write
// per buffer. Numbers go through std::to_chars; texts are escaped as JSON requires, and their bytes
// of 80h and more, code page 437 characters as the PC shows them, become the Unicode characters
// they stand for (as \u escapes, so the line itself is ASCII).
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string_view>

namespace zo {

// json_line: fields in this order.
// - `buffer_`: the line's text not yet handed to the console, its first `used_` bytes.
// - `comma_due_`: a value or a member has been written at the current level, so the next one
//   needs a comma first; cleared by an opening bracket, a key and the line's end.
// Invariants: used_ <= capacity. The caller writes a well-formed value: keys only inside an
// object, each key followed by one value, every bracket closed before `end`.
class json_line {
  public:
    static constexpr std::size_t capacity = 8192;

    json_line& begin_object();
    json_line& end_object();
    json_line& begin_array();
    json_line& end_array();
    // A member's name: written as it is, so it must need no escaping.
    json_line& key(std::string_view name);
    template <std::integral T> json_line& number(T value);
    // A fixed-point number with `places` digits after the point; its magnitude is below 10^15.
    json_line& decimal(double value, int places);
    json_line& text(std::string_view value);
    json_line& text(const char* value); // null writes null
    json_line& null();
    // Ends the line, hands it to the console and flushes the console, so a reader sees each line
    // as it is complete.
    void end();

  private:
    static constexpr std::size_t longest_number = 24; // any 64-bit integer, sign included

    void separate();
    void make_room(std::size_t n);
    void hand_over();
    void put(char c);
    void put(std::string_view s);
    void put_escape(unsigned char byte);

    char buffer_[capacity];
    std::size_t used_ = 0;
    bool comma_due_ = false;
};
static_assert(sizeof(json_line) == json_line::capacity + 2 * sizeof(std::size_t));

template <std::integral T> json_line& json_line::number(T value) {
    separate();
    make_room(longest_number);
    used_ = static_cast<std::size_t>(std::to_chars(buffer_ + used_, buffer_ + capacity, value).ptr -
                                     buffer_);
    comma_due_ = true;
    return *this;
}

} // namespace zo
