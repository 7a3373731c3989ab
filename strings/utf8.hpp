// Reading UTF-8 one character at a time, strictly: an overlong form, a surrogate, a value above
// 10FFFFh or a cut sequence is no character.
#pragma once

#include <cstdint>
#include <string_view>

namespace zo {

// utf8_char: the code point `c` of a sequence of `length` bytes; length 0 when the bytes are no
// valid sequence (then c is 0).
struct utf8_char {
    char32_t c;
    std::uint8_t length;
};

// The character whose sequence starts at bytes[at] (at < bytes.size()); an ASCII byte is one.
utf8_char decode_utf8(std::string_view bytes, std::size_t at) noexcept;

} // namespace zo
