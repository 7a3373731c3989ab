// The decoder of the bytes a terminal sends for a key into the BIOS word of the key: pure, no
// terminal, signal or host call. The terminal's escape sequences for function and cursor keys
// become their BIOS words (the sequences of the common terminals and of the Linux console), Alt
// with a letter the letter's key without a character, Enter (CR or LF) 1C0Dh, and every other byte
// the key of the US layout that types it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zo::machine {

inline constexpr std::uint16_t key_word_escape = 0x011B;
inline constexpr std::uint16_t key_word_enter = 0x1C0D;

// The decoding of the bytes a terminal sends for one key. `complete` tells that no further byte
// will come soon, so an Escape or a sequence cut short is taken as the Escape key.
enum class decode_status : std::uint8_t {
    key,        // `word` is the key; it took `length` bytes
    incomplete, // the bytes begin a sequence that needs more of them
    ignored,    // `length` bytes form a sequence that stands for no BIOS key
};

struct terminal_key {
    decode_status status;
    std::uint16_t word;
    std::size_t length;
};

// Precondition: `bytes` is not empty.
terminal_key decode_terminal_key(std::string_view bytes, bool complete);

// The key of one byte that stands alone (input that is no terminal): its BIOS word.
std::uint16_t byte_key_word(unsigned char c);

} // namespace zo::machine
