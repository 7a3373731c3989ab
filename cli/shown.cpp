/*
 * Rewrites bytes as message text. shown() walks the input by decoded character, copies a valid one
 * whole and escapes the rest a byte at a time. Control bytes take a letter where escape_letter()
 * has one, else hex.
 */
#include "cli/shown.hpp"

#include "strings/utf8.hpp"

namespace zo::cli {

namespace {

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

std::string hex_escape(unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    return {'\\', 'x', hex[c >> 4], hex[c & 0xF]};
}

} // namespace

std::string control_escape(unsigned char c) {
    if (const char letter = escape_letter(c); letter != 0) {
        return {'\\', letter};
    }
    return hex_escape(c);
}

std::string shown(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const utf8_char u = decode_utf8(bytes, i);
        if (c == '\\') {
            // Doubled so that a typed \n differs from an escaped line feed.
            out += "\\\\";
        } else if (is_control(c)) {
            out += control_escape(c);
        } else if (u.length == 0 || (u.c >= 0x80 && u.c <= 0x9F)) {
            // U+0085 arrives as C2 85: C2 becomes \xc2, then 85 alone decodes to length 0 and
            // becomes \x85.
            out += hex_escape(c);
        } else {
            out += bytes.substr(i, u.length);
            i += u.length;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace zo::cli
