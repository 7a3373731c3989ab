#include "lngcheck/render.hpp"

#include "machine/cp437.hpp"

namespace zo::lngcheck {

namespace {

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The escape letters of the file's texts, for the controls that have one.
char escape_letter(unsigned char c) {
    switch (c) {
    case 0x07:
        return 'a';
    case 0x08:
        return 'b';
    case 0x09:
        return 't';
    case 0x0A:
        return 'n';
    case 0x0B:
        return 'v';
    case 0x0C:
        return 'f';
    case 0x0D:
        return 'r';
    default:
        return 0;
    }
}

std::string escaped_control(unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    if (const char letter = escape_letter(c); letter != 0) {
        return {'\\', letter};
    }
    return {'\\', 'x', hex[c >> 4], hex[c & 0xF]};
}

// One byte of a line as `shown_line` shows it.
std::string shown_byte(unsigned char c) {
    if (c == '\t') {
        return "\t";
    }
    if (is_control(c)) {
        return escaped_control(c);
    }
    return std::string(machine::cp437_glyph(c));
}

} // namespace

std::string shown_line(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        out += shown_byte(static_cast<unsigned char>(c));
    }
    return out;
}

// Every glyph is one column wide; an escape is as wide as its characters.
std::string caret_line(std::string_view bytes, std::size_t column) {
    std::string out;
    for (std::size_t i = 0; i < column && i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\t') {
            out += '\t';
        } else {
            out.append(is_control(c) ? escaped_control(c).size() : 1, ' ');
        }
    }
    return out + '^';
}

std::string quoted(std::string_view bytes) {
    return '"' + escaped(bytes) + '"';
}

std::string escaped(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (is_control(c)) {
            out += escaped_control(c);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string utf8_text(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += is_control(c) ? escaped_control(c) : std::string(machine::cp437_glyph(c));
    }
    return out;
}

} // namespace zo::lngcheck
