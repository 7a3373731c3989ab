// The state the DOS file layer leaves behind for whoever reports on it: the last DOS error, the
// last critical error and the path text of every handle. The file layer (file/dos, file/primio)
// and the critical-error handler (console/critical) write it; the file errors and the
// critical-error prompt read it. It sits below all of them, so none of them includes another for
// it.
#pragma once

#include <cstdint>

namespace zo {

// The last DOS error code a DOS primitive wrote; 0 until one fails. Never cleared.
extern std::uint16_t last_dos_error;

// The last critical error: 0 when none is pending, else the DOS critical-error code plus 1.
// Written by the critical-error handler's recording routine; read and reset by
// critical_code_text.
extern std::uint16_t critical_code;

// DOS gives a program handles 0 to 19; each table of the file layer has one slot per handle.
inline constexpr std::int16_t primio_handle_count = 20;

// The path texts of the file layer:
// - `handle_names[h]`: plain heap copy of the path text with which h was last opened; null until
//   h is first opened. Kept after the close, so errors raised later can still name the file;
//   released when h is opened again.
// - `pending_name`: plain heap copy of the path text of the open in progress, and after a failed
//   open that open's text; null after a successful open (the text moved to `handle_names`).
// The file layer owns every text; they live to the end of the program at the latest.
extern char* handle_names[primio_handle_count];
extern char* pending_name;

// The path text recorded for a handle: `pending_name` for -1, the `handle_names` entry for 0 to
// 19 (null if never opened), null for any other value.
const char* primio_name(std::int16_t handle);

} // namespace zo
