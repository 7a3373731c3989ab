// Keyboard primitives over the BIOS keyboard (interrupt 16h).
//
// A key code is 16 bits: a key with a character is that character (1 to 255, high byte 0; Enter
// 13, Escape 27); a key without one (the BIOS reports character 0: function, cursor and editing
// keys, Alt combinations) is 100h + its scan code, 256 to 511. 0 means "no key waiting" from the
// peek primitive and is never a key.
#pragma once

#include <cstdint>

namespace zo {

std::uint16_t bios_read_key();    // waits for a key and removes it (function 0)
std::uint16_t bios_peek_key();    // the next waiting key, left in the buffer, or 0 (function 1)
std::uint16_t bios_shift_state(); // the BIOS shift-flag byte in the low byte (function 2)

std::uint16_t get_key();     // waits for the next key
std::uint16_t key_waiting(); // 1 when a key waits, else 0; removes nothing
void flush_keys();           // drops every waiting key; returns at once when there is none
std::uint16_t shift_state();

} // namespace zo
