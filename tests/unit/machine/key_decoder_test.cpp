/*
 * Feeds byte strings such as a terminal sends to decode_terminal_key and checks the status, the
 * key word and the number of bytes used. One table holds the inputs beside the expected answers,
 * and one loop runs every row through the decoder. The rows cover plain bytes, escape sequences
 * cut short, different spellings of one key and sequences that answer no key.
 */
#include "machine/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zo::machine {
namespace {

TEST(MachineKeyDecoderTest, TerminalBytesDecodeToBiosWords) {
    struct {
        // A hex escape in a literal takes every hex digit after it, so the row of Escape and 1 is
        // split into two literals.
        std::string bytes;
        // Whether the input ends here. A lone \x1b is incomplete while more may come, but the
        // Escape key once this is set.
        bool complete;
        decode_status status;
        // The low byte is the character: a gives 0x1E61, with 0x61 for the letter, while the
        // arrows have 0 there.
        std::uint16_t word;
        // Bytes used from the front: \x1b[Axy gives 3 and leaves xy. Incomplete input uses none,
        // but an ignored sequence has a length, so a caller can step over it.
        std::size_t length;
    } const cases[] = {
        {"a", false, decode_status::key, 0x1E61, 1},
        {"A", false, decode_status::key, 0x1E41, 1},
        {"1", false, decode_status::key, 0x0231, 1},
        {"?", false, decode_status::key, 0x353F, 1},
        {" ", false, decode_status::key, 0x3920, 1},
        {"\x01", false, decode_status::key, 0x1E01, 1}, // Ctrl-A
        {"\t", false, decode_status::key, 0x0F09, 1},
        {"\x7f", false, decode_status::key, 0x0E08, 1}, // backspace
        {"\xe9", false, decode_status::key, 0x00E9, 1},
        {"\r", false, decode_status::key, key_word_enter, 1},
        {"\n", false, decode_status::key, key_word_enter, 1},
        {"\x1b", true, decode_status::key, key_word_escape, 1},
        {"\x1b", false, decode_status::incomplete, 0, 0},
        {"\x1b\x1b[A", false, decode_status::key, key_word_escape, 1},
        {"\x1b[", false, decode_status::incomplete, 0, 0},
        {"\x1b[", true, decode_status::key, key_word_escape, 1},
        {"\x1b[1;5", false, decode_status::incomplete, 0, 0},
        {"\x1b"
         "1",
         false, decode_status::key, key_word_escape, 1},
        {"\x1bx", false, decode_status::key, 0x2D00, 2}, // Alt-X
        {"\x1b[Axy", false, decode_status::key, 0x4800, 3},
        {"\x1b[B", false, decode_status::key, 0x5000, 3},
        {"\x1b[C", false, decode_status::key, 0x4D00, 3},
        {"\x1b[D", false, decode_status::key, 0x4B00, 3},
        {"\x1bOA", false, decode_status::key, 0x4800, 3},
        {"\x1b[H", false, decode_status::key, 0x4700, 3},
        {"\x1bOF", false, decode_status::key, 0x4F00, 3},
        {"\x1b[1;5A", false, decode_status::key, 0x4800, 6}, // modifiers do not change the key
        {"\x1bOP", false, decode_status::key, 0x3B00, 3},
        {"\x1b[1;2S", false, decode_status::key, 0x3E00, 6},
        {"\x1b[[A", false, decode_status::key, 0x3B00, 4},
        {"\x1b[[E", false, decode_status::key, 0x3F00, 4},
        {"\x1b[2~", false, decode_status::key, 0x5200, 4},
        {"\x1b[3~", false, decode_status::key, 0x5300, 4},
        {"\x1b[5~", false, decode_status::key, 0x4900, 4},
        {"\x1b[6~", false, decode_status::key, 0x5100, 4},
        {"\x1b[1~", false, decode_status::key, 0x4700, 4},
        {"\x1b[4~", false, decode_status::key, 0x4F00, 4},
        {"\x1b[15~", false, decode_status::key, 0x3F00, 5},
        {"\x1b[17~", false, decode_status::key, 0x4000, 5},
        {"\x1b[21~", false, decode_status::key, 0x4400, 5},
        {"\x1b[23~", false, decode_status::key, 0x8500, 5},
        {"\x1b[24;5~", false, decode_status::key, 0x8600, 7},
        {"\x1b[99~", false, decode_status::ignored, 0, 5},
        {"\x1b[200~", false, decode_status::ignored, 0, 6},
        {"\x1b[12345678901234567890~", false, decode_status::ignored, 0, 16},
    };
    for (const auto& c : cases) {
        const terminal_key k = decode_terminal_key(c.bytes, c.complete);
        // PrintToString escapes control bytes, so the message shows which row failed.
        EXPECT_EQ(k.status, c.status) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(k.word, c.word) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(k.length, c.length) << ::testing::PrintToString(c.bytes);
    }
}

} // namespace
} // namespace zo::machine
