/*
 * Checks the key codes made from BIOS key words and from bytes on standard input. Both sources
 * feed the same functions: peeking and key_waiting leave a key in place, get_key takes it, and
 * flush_keys empties both.
 */
#include "support/stdin_fixture.hpp"

#include "console/keyboard.hpp"
#include "machine/keyboard.hpp"

#include <gtest/gtest.h>

namespace zo {
namespace {

// Standard input is an empty pipe that stays open unless a test ends it.
class ConsoleKeyboardTest : public testing::piped_stdin {};

TEST_F(ConsoleKeyboardTest, KeyCodesAreTheCharacterOrHexHundredPlusTheScanCode) {
    struct {
        std::uint16_t bios_word;
        std::uint16_t code;
    } const cases[] = {
        {0x1C0D, 13},    // Enter
        {0x011B, 27},    // Escape
        {0x3B00, 0x13B}, // F1
        {0x4800, 0x148}, // up
        {0x8600, 0x186}, // F12
        {0x2D00, 0x12D}, // Alt-X
        {0x1E61, 'a'},   //
        {0x00E9, 0xE9},  // a character without a key
        {0x0000, 0x100}, // Ctrl-Break
    };
    // A nonzero low byte is the code itself, so 0x1C0D gives 13; otherwise it is 0x100 plus the
    // high byte, so 0x0000 gives 0x100 and stays distinct from the 0 that peeking answers when no
    // key waits.
    for (const auto& c : cases) {
        machine::type_ahead(c.bios_word);
        EXPECT_EQ(bios_peek_key(), c.code) << c.bios_word;
        EXPECT_EQ(get_key(), c.code) << c.bios_word;
    }
}

TEST_F(ConsoleKeyboardTest, KeyWaitingNeverRemovesTheKey) {
    EXPECT_EQ(key_waiting(), 0);
    machine::type_ahead(0x3B00);
    EXPECT_EQ(key_waiting(), 1);
    EXPECT_EQ(key_waiting(), 1);
    EXPECT_EQ(get_key(), 0x13B);
    EXPECT_EQ(key_waiting(), 0);
}

TEST_F(ConsoleKeyboardTest, FlushKeysDropsWhatWaitsAndReturnsWhenNothingDoes) {
    flush_keys();
    machine::type_ahead(0x1C0D);
    machine::type_ahead(0x011B);
    type("ab");
    flush_keys();
    EXPECT_EQ(bios_peek_key(), 0);
    EXPECT_EQ(shift_state(), 0);
    EXPECT_EQ(bios_shift_state(), 0);
}

TEST_F(ConsoleKeyboardTest, AtTheEndOfInputGetKeyAnswersEscape) {
    type("\r");
    end_input();
    EXPECT_EQ(get_key(), 13);
    // Once the piped byte is used up, both readers answer 27 instead of blocking, though
    // key_waiting reports no key.
    EXPECT_EQ(get_key(), 27);
    EXPECT_EQ(bios_read_key(), 27);
    EXPECT_EQ(key_waiting(), 0);
}

} // namespace
} // namespace zo
