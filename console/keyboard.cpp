/*
 * Turns BIOS keyboard words into single key codes and builds the waiting, peeking and flushing
 * calls on them. Reading and peeking share one conversion, so a peeked key has the code that
 * reading it returns.
 */
#include "console/keyboard.hpp"

#include "machine/keyboard.hpp"

#include <optional>

namespace zo {

namespace {

constexpr std::uint16_t extended_key = 0x100;

// Character byte 0: 100h + the scan code; otherwise the character byte alone.
std::uint16_t key_code(std::uint16_t bios_word) {
    // Word 3B00h gives 100h + 3Bh = 315; word 1C0Dh gives 13.
    const auto character = static_cast<std::uint16_t>(bios_word & 0xFF);
    return character == 0 ? static_cast<std::uint16_t>(extended_key + (bios_word >> 8)) : character;
}

} // namespace

std::uint16_t bios_read_key() {
    return key_code(machine::keyboard_read_key());
}

std::uint16_t bios_peek_key() {
    const std::optional<std::uint16_t> word = machine::keyboard_peek_key();
    return word ? key_code(*word) : 0;
}

std::uint16_t bios_shift_state() {
    return machine::keyboard_shift_flags();
}

std::uint16_t get_key() {
    return bios_read_key();
}

std::uint16_t key_waiting() {
    return bios_peek_key() != 0 ? 1 : 0;
}

void flush_keys() {
    // Checked before each read, because get_key would block on an empty buffer.
    while (key_waiting() == 1) {
        get_key();
    }
}

std::uint16_t shift_state() {
    return bios_shift_state();
}

} // namespace zo
