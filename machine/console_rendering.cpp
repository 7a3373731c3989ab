// The console's rendering stage, which shows the PC's bytes as the host's terminal can, and the
// choice of rendering for standard output as it is.
#include "machine/console.hpp"
#include "machine/console_internal.hpp"
#include "machine/cp437.hpp"

#include <array>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace zo::machine {

namespace {

// One byte as a rendering shows it: up to four bytes ("M-^?" is the longest).
struct shown_byte {
    char text[4];
    std::uint8_t length;
};
using rendering_table = std::array<shown_byte, 256>;

shown_byte shown(std::string_view text) noexcept {
    shown_byte s{};
    text.copy(s.text, sizeof s.text);
    s.length = static_cast<std::uint8_t>(text.size());
    return s;
}

shown_byte as_is(unsigned char byte) noexcept {
    return shown(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

// The controls that move the cursor as the PC's screen moved it; every other control byte is a
// picture there.
bool moves_the_cursor(unsigned char byte) noexcept {
    return byte == '\n' || byte == '\r' || byte == '\t' || byte == '\b';
}

shown_byte glyph_of(unsigned char byte) noexcept {
    return moves_the_cursor(byte) ? as_is(byte) : shown(cp437_glyph(byte));
}

// Caret notation as `cat -v` writes it: "M-" for the high bit, "^" and the letter for a control,
// "^?" for DEL.
shown_byte caret_of(unsigned char byte) noexcept {
    if (moves_the_cursor(byte) || (byte >= 0x20 && byte < 0x7F)) {
        return as_is(byte);
    }
    char text[4];
    std::size_t length = 0;
    if (byte >= 0x80) {
        text[length++] = 'M';
        text[length++] = '-';
    }
    const auto low = static_cast<unsigned char>(byte & 0x7F);
    if (low < 0x20 || low == 0x7F) {
        text[length++] = '^';
        text[length++] = low == 0x7F ? '?' : static_cast<char>(low + 0x40);
    } else {
        text[length++] = static_cast<char>(low);
    }
    return shown(std::string_view(text, length));
}

rendering_table table_of(shown_byte (*show)(unsigned char) noexcept) noexcept {
    rendering_table table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
        table[b] = show(static_cast<unsigned char>(b));
    }
    return table;
}

const rendering_table& rendering_of(console_rendering rendering) noexcept {
    static const rendering_table unchanged = table_of(as_is);
    static const rendering_table glyphs = table_of(glyph_of);
    static const rendering_table visible = table_of(caret_of);
    switch (rendering) {
    case console_rendering::glyphs:
        return glyphs;
    case console_rendering::visible:
        return visible;
    case console_rendering::bytes:
        break;
    }
    return unchanged;
}

// The locale the C library takes for the character type: the first of the variables that is set
// and not empty, else "C".
std::string_view character_type_locale(const char* lc_all, const char* lc_ctype,
                                       const char* lang) noexcept {
    for (const char* name : {lc_all, lc_ctype, lang}) {
        if (name != nullptr && *name != '\0') {
            return name;
        }
    }
    return "C";
}

// Code sets compare as the C library compares them: by their letters and digits alone, letter
// case aside, so "UTF-8", "utf8" and "Utf_8" are the same.
bool same_code_set(std::string_view name, std::string_view lowercase) noexcept {
    std::size_t matched = 0;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9')) {
            continue;
        }
        const char lower = letter ? static_cast<char>(c | 0x20) : c;
        if (matched == lowercase.size() || lowercase[matched] != lower) {
            return false;
        }
        ++matched;
    }
    return matched == lowercase.size();
}

} // namespace

namespace detail {

// Each byte becomes its shown text, written out a buffer at a time.
void write_rendered(console_rendering rendering, const char* data, std::size_t length) noexcept {
    static char rendered[16 * 1024];
    const rendering_table& table = rendering_of(rendering);
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (used > sizeof rendered - sizeof(shown_byte::text)) {
            write_to_standard_output(rendered, used);
            used = 0;
        }
        const shown_byte& s = table[static_cast<unsigned char>(data[i])];
        std::memcpy(rendered + used, s.text, sizeof s.text);
        used += s.length;
    }
    write_to_standard_output(rendered, used);
}

} // namespace detail

console_rendering automatic_rendering() noexcept {
    if (::isatty(STDOUT_FILENO) == 0) {
        return console_rendering::bytes;
    }
    return locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))
               ? console_rendering::glyphs
               : console_rendering::visible;
}

// A locale name is language[_territory][.codeset][@modifier].
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) noexcept {
    const std::string_view name = character_type_locale(lc_all, lc_ctype, lang);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view code_set = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    return same_code_set(code_set, "utf8");
}

std::string_view rendered_byte(console_rendering rendering, unsigned char byte) noexcept {
    const shown_byte& s = rendering_of(rendering)[byte];
    return {s.text, s.length};
}

} // namespace zo::machine
