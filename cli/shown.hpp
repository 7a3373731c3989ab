// Showing what a user gave (a file name, an option, a value) in a message, safely: control bytes
// are escaped as a language file's texts escape them, so no name can move the cursor, clear the
// screen or ring the bell of the terminal that shows it, nor reorder or break the line around it.
#pragma once

#include <string>
#include <string_view>

namespace zo::cli {

// A control byte (00h-1Fh, 7Fh).
constexpr bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The escape of a control byte: its letter where the texts have one (\a \b \t \n \v \f \r),
// else \xNN in lowercase hexadecimal.
std::string control_escape(unsigned char c);

// Host bytes (meant as UTF-8) as a message shows them: a backslash doubled, a control byte by
// control_escape, every byte outside valid UTF-8 as \xNN, and as \xNN per byte a C1 control
// (U+0080-U+009F), a bidirectional control (U+202A-U+202E, U+2066-U+2069) and the line and
// paragraph separators (U+2028, U+2029); every other character as it is.
std::string shown(std::string_view bytes);

} // namespace zo::cli
