/*
 * Turns code page 437 bytes into printable text one byte at a time, controls through
 * control_escape and the others through cp437_glyph. shown_line and caret_line must agree on the
 * width of every byte, or the caret drifts. escaped and quoted leave high bytes alone, so their
 * result still has to pass through utf8_text before it is shown.
 */
#include "lngcheck/render.hpp"

#include "cli/shown.hpp"
#include "machine/cp437.hpp"

namespace zo::lngcheck {

namespace {

using cli::control_escape;
using cli::is_control;

// One byte of a line as `shown_line` shows it.
std::string shown_byte(unsigned char c) {
    // Tested before is_control, which would turn the tab into an escape.
    if (c == '\t') {
        return "\t";
    }
    if (is_control(c)) {
        return control_escape(c);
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
            // For the bytes a, 1Bh, b and column 2 this gives 1 + 4 blanks, since \x1b is four
            // characters wide, and the caret lands under b.
            out.append(is_control(c) ? control_escape(c).size() : 1, ' ');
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
        // Doubling the backslash keeps a backslash followed by n apart from a line end, which is
        // written \n.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (is_control(c)) {
            out += control_escape(c);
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
        // A backslash is not doubled here, so text that is already escaped keeps its escapes.
        out += is_control(c) ? control_escape(c) : std::string(machine::cp437_glyph(c));
    }
    return out;
}

} // namespace zo::lngcheck
