// Code page 437, the PC's own character set, as its screen shows it.
//
// Contract of this header:
// - `cp437_code_point(b)` is the Unicode code point of the glyph that the PC's screen shows for the
//   byte b, for every byte 00h-FFh: the pictures 01h-1Fh (01h is U+263A) and 7Fh (U+2302), ASCII
//   20h-7Eh, the letters, box drawing and symbols 80h-FFh. 00h shows as a blank (U+0020, the same
//   as 20h); FFh is the no-break space U+00A0.
// - `cp437_glyph(b)` is the UTF-8 text of that code point: one to three bytes, valid for the whole
//   run (a view of a static table, never empty, no NUL inside).
// Only the glyphs are given here; a caller that shows text decides itself whether a control byte
// is a picture or a control.
#pragma once

#include <string_view>

namespace zo::machine {

char32_t cp437_code_point(unsigned char byte) noexcept;
std::string_view cp437_glyph(unsigned char byte) noexcept;

} // namespace zo::machine
