#include "zoheap/json_line.hpp"

#include <cstdint>

namespace zo {

namespace {

// Code page 437 from 80h to FFh: the Unicode code points of the characters the PC shows.
constexpr char16_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8h
};

// The character a text byte of 80h or more stands for: the one every such byte goes through.
char32_t pc_character(unsigned char byte) noexcept {
    return upper_half[byte - 0x80];
}

// Printable ASCII that needs no escape.
bool plain(unsigned char byte) noexcept {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

constexpr char hex_digits[] = "0123456789abcdef";

} // namespace

// A code point above FFFFh is written as its UTF-16 surrogate pair, as JSON spells it.
void json_line::put_escape(unsigned char byte) {
    switch (byte) {
    case '"':
        return out_.put("\\\"");
    case '\\':
        return out_.put("\\\\");
    case '\n':
        return out_.put("\\n");
    case '\r':
        return out_.put("\\r");
    case '\t':
        return out_.put("\\t");
    default:
        break;
    }
    const char32_t c = byte < 0x80 ? byte : pc_character(byte);
    const auto unit = [this](std::uint32_t u) {
        const char escape[] = {'\\',
                               'u',
                               hex_digits[(u >> 12) & 15],
                               hex_digits[(u >> 8) & 15],
                               hex_digits[(u >> 4) & 15],
                               hex_digits[u & 15]};
        out_.put(std::string_view(escape, sizeof escape));
    };
    if (c > 0xFFFF) {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        unit(c);
    }
}

json_line& json_line::open(char bracket) {
    separate();
    out_.put(bracket);
    comma_due_ = false;
    return *this;
}

json_line& json_line::close(char bracket) {
    out_.put(bracket);
    comma_due_ = true;
    return *this;
}

json_line& json_line::decimal(double value, int places) {
    separate();
    out_.put_decimal(value, places);
    comma_due_ = true;
    return *this;
}

// Runs of plain bytes are copied whole; only the bytes between them are looked at one by one.
json_line& json_line::text(std::string_view value) {
    separate();
    out_.put('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (!plain(byte)) {
            out_.put(value.substr(run, i - run));
            put_escape(byte);
            run = i + 1;
        }
    }
    out_.put(value.substr(run));
    out_.put('"');
    comma_due_ = true;
    return *this;
}

json_line& json_line::text(const char* value) {
    return value == nullptr ? null() : text(std::string_view(value));
}

json_line& json_line::null() {
    separate();
    out_.put("null");
    comma_due_ = true;
    return *this;
}

void json_line::end() {
    out_.end();
    comma_due_ = false;
}

} // namespace zo
