// String primitives over NUL-terminated byte texts.
//
// The in-place primitives (fill, case folding, split) never fail and never allocate; they know
// only the ASCII letters, every other byte passes unchanged. The bounded copy and append raise the
// string-limit error before writing anything; the duplicate makes a plain heap copy.
// A limit is the number of characters a destination takes besides its NUL: buffer size less one.
#pragma once

#include <cstdint>

namespace zo {

// Writes n copies of c and a NUL: n + 1 bytes.
void str_fill(char* destination, char c, std::uint16_t n);

// a-z to A-Z, and A-Z to a-z; every other value, 256 and above included, is answered unchanged.
std::uint16_t char_upper(std::uint16_t c);
std::uint16_t char_lower(std::uint16_t c);

void str_upper(char* text);
void str_lower(char* text);

// Splits text in place into `count` fields at the delimiter (never NUL): each delimiter used
// becomes a NUL and fields[k] points to the byte after it. The last field keeps the rest of the
// text, further delimiters included; when the text ends first, the remaining fields are null.
void str_split(char** fields, std::uint16_t count, char* text, char delimiter);

// Copies source with its NUL; raises the string-limit error when it has more than limit characters.
void str_copy_limited(char* destination, const char* source, std::uint16_t limit);
// Appends source; the limit counts the whole result. Raises the string-limit error, leaving the
// destination unchanged, when the result would have more than limit characters.
void str_append_limited(char* destination, const char* source, std::uint16_t limit);

// A new plain heap block (no use comment) holding a copy of text, or null for null. The caller
// owns it and gives it back with the plain release.
char* str_duplicate(const char* text);

} // namespace zo
