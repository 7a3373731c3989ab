#include "strings/json_writer.hpp"

#include "machine/cp437.hpp"
#include "strings/utf8.hpp"

namespace zo {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// The private-use character that stands for a host byte outside valid UTF-8.
constexpr char32_t mapped_byte_base = 0xEF00;
constexpr char32_t first_mapped = mapped_byte_base + 0x80;
constexpr char32_t last_mapped = mapped_byte_base + 0xFF;

// escape_writer: appends to a json_escape; an escape never exceeds its room (two \u units, or
// the four bytes of one UTF-8 character, at most).
struct escape_writer {
    json_escape& e;

    void put(char c) { e.text[e.length++] = c; }
    void unit(std::uint32_t u) {
        for (const char c : {'\\', 'u', hex_digits[(u >> 12) & 15], hex_digits[(u >> 8) & 15],
                             hex_digits[(u >> 4) & 15], hex_digits[u & 15]}) {
            put(c);
        }
    }
    // A code point above FFFFh is written as its UTF-16 surrogate pair, as JSON spells it.
    void escaped(char32_t c) {
        if (c > 0xFFFF) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    void bytes(std::string_view s) {
        for (const char c : s) {
            put(c);
        }
    }
};

// The letter escapes a line of the dump has always used; every other control byte is \u00XX.
char control_letter(unsigned char byte) {
    switch (byte) {
    case '"':
        return '"';
    case '\\':
        return '\\';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    default:
        return 0;
    }
}

void put_character(escape_writer& out, char32_t c, std::string_view utf8, json_charset charset) {
    if (charset == json_charset::ascii) {
        out.escaped(c);
    } else {
        out.bytes(utf8);
    }
}

// A byte of a pictures text: line feed, tab, the quote and the backslash by their letters, '<' as
// \u003c, every other byte as its picture.
void put_picture(escape_writer& out, unsigned char byte, json_charset charset) {
    if (byte == '\n' || byte == '\t' || byte == '"' || byte == '\\') {
        out.put('\\');
        out.put(control_letter(byte));
    } else if (byte == '<') {
        out.unit(byte);
    } else {
        put_character(out, machine::cp437_code_point(byte), machine::cp437_glyph(byte), charset);
    }
}

} // namespace

json_escape escape_json_at(std::string_view bytes, std::size_t at, json_bytes kind,
                           json_charset charset) noexcept {
    json_escape e{};
    e.consumed = 1;
    escape_writer out{e};
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (kind == json_bytes::cp437_pictures) {
        put_picture(out, byte, charset);
    } else if (const char letter = control_letter(byte); letter != 0) {
        out.put('\\');
        out.put(letter);
    } else if (byte < 0x80) {
        out.unit(byte);
    } else if (kind == json_bytes::cp437) {
        put_character(out, machine::cp437_code_point(byte), machine::cp437_glyph(byte), charset);
    } else if (const utf8_char d = decode_utf8(bytes, at);
               d.length != 0 && (d.c < first_mapped || d.c > last_mapped)) {
        put_character(out, d.c, bytes.substr(at, d.length), charset);
        e.consumed = d.length;
    } else {
        out.unit(mapped_byte_base + byte);
    }
    return e;
}

} // namespace zo
