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

// Characters that change how a terminal lays out the text around them: the C1 controls, the
// bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069), which can show
// a name in another order than its bytes, and the line and paragraph separators (U+2028, U+2029).
bool is_layout_control(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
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
            out += "\\\\";
        } else if (is_control(c)) {
            out += control_escape(c);
        } else if (u.length == 0) {
            out += hex_escape(c);
        } else if (is_layout_control(u.c)) {
            for (const char byte : bytes.substr(i, u.length)) {
                out += hex_escape(static_cast<unsigned char>(byte));
            }
            i += u.length;
            continue;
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
