// The BIOS keyboard of the simulated PC (interrupt 16h) over the host's standard input.
//
// A key is the BIOS word: scan code in the high byte, character in the low byte (0 for keys
// without a character: function, cursor and editing keys, Alt with a letter).
//
// Keys come first from the BIOS key buffer (15 keys), into which tests type ahead and into which a
// peek puts the key it saw; then from standard input:
// - A terminal is read in raw mode (no echo, no line discipline, no flow control or suspend key;
//   Ctrl-C still signals) only while a service reads, and is set back before the service returns.
//   Should a signal that ends the process (hang-up, interrupt, quit, terminate, abort) arrive
//   while the terminal is raw and nobody handles it, a handler puts the settings back before the
//   signal ends the process; an exit during a read puts them back too. The terminal's bytes
//   become keys through the decoder of machine/key_decoder.hpp; an Escape that no sequence byte
//   follows within 50 ms is the Escape key.
// - Anything else is read byte by byte, each byte one key (`byte_key_word`). At its end a read
// answers Escape and a
//   peek answers that no key waits, so nothing ever waits for input that cannot come.
#pragma once

#include "machine/key_decoder.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zo::machine {

inline constexpr std::size_t key_buffer_size = 15;

std::uint16_t keyboard_read_key();                // function 0: waits, removes the key
std::optional<std::uint16_t> keyboard_peek_key(); // function 1: the waiting key, left in place
std::uint8_t keyboard_shift_flags();              // function 2: 0, no terminal tells them

// Puts a key at the end of the BIOS key buffer; false when the buffer is full.
bool type_ahead(std::uint16_t word);

} // namespace zo::machine
