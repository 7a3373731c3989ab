// Showing code page 437 bytes on a UTF-8 terminal: bytes 80h-FFh as the glyphs the PC shows,
// control bytes (00h-1Fh, 7Fh) as escapes, since their glyphs would hide what the file holds.
#pragma once

#include <string>
#include <string_view>

namespace zo::lngcheck {

// A line of the file as it stands: a tab stays a tab, so that the caret line below it lines up
// on any terminal; every other control byte is an escape (\r, \x1b).
std::string shown_line(std::string_view bytes);

// The line under `shown_line(bytes)` with a caret below byte `column` (0-based; the byte after
// the last one at most): a tab for every tab before it, a blank for every other column shown.
std::string caret_line(std::string_view bytes, std::size_t column);

// A text with the escapes of `quoted`, without the quotes.
std::string escaped(std::string_view bytes);

// A text between double quotes, written as the file's escapes would give it: \n, \t, \\, \"
// and \xNN for the controls that have no letter. Bytes 80h-FFh stay code page 437 bytes, so that
// the result can stand inside a message.
std::string quoted(std::string_view bytes);

// Code page 437 bytes as UTF-8: bytes 80h-FFh as their glyphs, control bytes as escapes.
std::string utf8_text(std::string_view bytes);

} // namespace zo::lngcheck
