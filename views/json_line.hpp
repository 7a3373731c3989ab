// json_line: one JSON value on one line of standard output, staged like any console_line.
//
// Texts are escaped as JSON requires, and their bytes of 80h and more, code page 437 characters as
// the PC shows them, become the Unicode characters they stand for (as \u escapes, so the line
// itself is ASCII).
#pragma once

#include "console/console_line.hpp"

#include <concepts>
#include <string_view>

namespace zo {

// json_line: fields in this order.
// - `out_`: the line's text.
// - `comma_due_`: a value or a member has been written at the current level, so the next one
//   needs a comma first; cleared by an opening bracket, a key and the line's end.
// The caller writes a well-formed value: keys only inside an object, each key followed by one
// value, every bracket closed before `end`.
class json_line {
  public:
    json_line& begin_object() { return open('{'); }
    json_line& end_object() { return close('}'); }
    json_line& begin_array() { return open('['); }
    json_line& end_array() { return close(']'); }
    // A member's name: written as it is, so it must need no escaping.
    json_line& key(std::string_view name) {
        separate();
        out_.put('"');
        out_.put(name);
        out_.put("\":");
        comma_due_ = false;
        return *this;
    }
    template <std::integral T> json_line& number(T value) {
        separate();
        out_.put_number(value);
        comma_due_ = true;
        return *this;
    }
    // A fixed-point number with `places` digits after the point; its magnitude is below 10^15.
    json_line& decimal(double value, int places);
    json_line& text(std::string_view value);
    json_line& text(const char* value); // null writes null
    json_line& null();
    // The caller's own JSON text, written as it stands after the comma due here: it must keep the
    // line well-formed and end where a value may follow (after a key or an opening bracket).
    json_line& fragment(std::string_view json) {
        separate();
        out_.put(json);
        comma_due_ = false;
        return *this;
    }
    // Ends the line, hands it to the console and flushes the console.
    void end();

  private:
    void separate() {
        if (comma_due_) {
            out_.put(',');
        }
    }
    json_line& open(char bracket);
    json_line& close(char bracket);
    void put_escape(unsigned char byte);

    console_line out_;
    bool comma_due_ = false;
};

} // namespace zo
