// strcvt: decimal text to and from integers with an implied number of decimal places.
//
// Decimals -1 means a whole number without a decimal point; d >= 0 means the value carries d
// implied decimal places (the text 12.5 read with d = 2 is the value 1250).
#pragma once

#include <cstdint>

namespace zo {

// Four characters: [0] the decimal point, [1] unused here, [2] the plus sign, [3] the minus sign.
// Process-wide; ".,+-" by default.
extern const char* separators;

// After parse_fixed: the index in its text of the first character after the number; after a
// parse error: the index of the offending character (the error's column). An unsigned 16-bit
// count, so a number may run through a whole 64 KB text.
extern std::uint16_t parse_position;

// Reads a decimal number from the start of text, optionally signed, rounded half up on the first
// digit beyond `decimals`. Raises parse_error ("strcvt", 84) with code 2 for a decimal point that
// is not allowed, 3 when the digits overflow 32 bits, 4 when there is no digit; and
// parse_error ("strcvt", 128) code 3 when the scaled value lies outside -32768..32767. A number
// must end by index 65535, the last its position can hold: a digit or point there raises code 3
// ("strcvt", 84) at that column. The error's column is parse_position as a 16-bit pattern; its
// subject a plain copy of the text, cut after 65534 characters, the most a block holds.
std::int16_t parse_fixed(const char* text, std::int16_t decimals);

// Writes value right-aligned into the size bytes of buffer, NUL last, and answers its first
// character; the bytes in front of it are left as they were. Raises message_error
// "string too short to format value" ("strcvt", 154) when the text and its NUL do not fit.
char* format_fixed(char* buffer, std::uint16_t size, std::int32_t value, std::int16_t decimals);

// format_fixed into a static 12-byte buffer; the text is valid until the next call.
const char* format_value(std::int32_t value, std::int16_t decimals);

} // namespace zo
