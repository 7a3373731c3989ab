// The code page 437 table: the glyph of every byte as one valid UTF-8 code point, the PC's
// pictures, letters and box drawing, and only the blanks the PC repeats.
#include "machine/cp437.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace zo {
namespace {

// The one code point that a UTF-8 text holds, or none when it holds anything else.
std::optional<char32_t> single_code_point(std::string_view utf8) {
    if (utf8.empty()) {
        return std::nullopt;
    }
    // The high bits of the first byte give the length: 0xE2 >> 4 is 0xE, so three bytes.
    // Continuation bytes and leads of four-byte forms give 0 and are refused.
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : 0;
    if (length == 0 || utf8.size() != length) {
        return std::nullopt;
    }
    // For ►, the bytes E2 96 BA: 0xE2 leaves 2, then 2 << 6 | 0x16 is 0x96, and 0x96 << 6 | 0x3A
    // is 0x25BA.
    char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[i]);
        if (next >> 6 != 0x2) {
            return std::nullopt;
        }
        c = c << 6 | (next & 0x3F);
    }
    // A code point must use its shortest form: C0 80 would decode to 0, which is below 0x80 and
    // refused. Surrogates are no characters of their own and are refused too.
    const char32_t shortest = length == 1 ? 0 : length == 2 ? 0x80 : 0x800;
    if (c < shortest || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    return c;
}

TEST(MachineCp437Test, SpotChecksAcrossTheTable) {
    const struct {
        unsigned char byte;
        const char* glyph;
    } cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x02, "☻"},      {0x07, "•"}, {0x0A, "◙"},  {0x10, "►"},
        {0x1B, "←"}, {0x1F, "▼"}, {0x20, " "},      {0x41, "A"}, {0x5C, "\\"}, {0x7E, "~"},
        {0x7F, "⌂"}, {0x80, "Ç"}, {0x81, "ü"},      {0x8E, "Ä"}, {0x99, "Ö"},  {0x9A, "Ü"},
        {0x9E, "₧"}, {0xAE, "«"}, {0xAF, "»"},      {0xB0, "░"}, {0xC4, "─"},  {0xC9, "╔"},
        {0xDB, "█"}, {0xE1, "ß"}, {0xE3, "π"},      {0xE6, "µ"}, {0xF9, "∙"},  {0xFA, "·"},
        {0xFC, "ⁿ"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(machine::cp437_glyph(c.byte), c.glyph) << int{c.byte};
    }
}

TEST(MachineCp437Test, EveryByteIsOneValidCodePointAndTheTwoAgree) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // The glyph text is decoded here independently, so a slip in either cp437_glyph or
        // cp437_code_point shows as a mismatch.
        const std::optional<char32_t> decoded = single_code_point(machine::cp437_glyph(byte));
        ASSERT_TRUE(decoded.has_value()) << b;
        EXPECT_EQ(*decoded, machine::cp437_code_point(byte)) << b;
        // 0x7F is left out because its picture is ⌂, not the ASCII control.
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(*decoded, char32_t(b)) << "ASCII stays ASCII";
        }
    }
}

TEST(MachineCp437Test, GlyphsAreDistinctButTheBlankOfNul) {
    std::map<char32_t, int> first_byte;
    for (int b = 0; b < 256; ++b) {
        const char32_t c = machine::cp437_code_point(static_cast<unsigned char>(b));
        // emplace keeps the first entry, so on a repeat at->second is the lower byte that had the
        // code point before.
        const auto [at, fresh] = first_byte.emplace(c, b);
        if (!fresh) {
            EXPECT_EQ(at->second, 0x00) << b;
            EXPECT_EQ(b, 0x20);
        }
    }
    // 256 bytes less the one repeat, the space at 0x20 that 0x00 shows already. The blank of 0xFF
    // is U+00A0, a code point of its own.
    EXPECT_EQ(first_byte.size(), 255u);
}

} // namespace
} // namespace zo
