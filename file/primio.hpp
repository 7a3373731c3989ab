// primio: the layer through which the library opens, positions, reads and closes files. Every
// failure becomes a file_error of "file\primio"; a DOS critical error during a call becomes a
// question to the user through `retry_hook`, and the call is repeated as long as the answer is
// yes; the path text of every handle opened here is kept, so errors and the critical-error prompt
// can name the file.
#pragma once

#include "file/filename.hpp"

#include <cstdint>

namespace zo {

// DOS gives a program handles 0 to 19; each table below has one slot per handle.
inline constexpr std::int16_t primio_handle_count = 20;

// Asked after a DOS critical error with the operation's text (a "@%" key or a plain text) and the
// handle (-1 while a file is being opened); nonzero repeats the call.
using retry_function = std::int16_t (*)(const char* message, std::int16_t handle);

// Module state:
// - `handle_names[h]`: plain heap copy of the path text with which h was last opened here; null
//   until h is first opened. Kept after the close, so errors raised later can still name the file;
//   released when h is opened again.
// - `handle_open[h]`: 1 while h is open through this module, else 0.
// - `pending_name`: plain heap copy of the path text of the open in progress, and after a failed
//   open that open's text; null after a successful open (the text moved to `handle_names`).
// - `retry_hook`: the critical-error question; the console prompt at start.
// The module owns every text; they live to the end of the program at the latest.
extern char* handle_names[primio_handle_count];
extern std::int16_t handle_open[primio_handle_count];
extern char* pending_name;
extern retry_function retry_hook;

// Opens the one file that `name` designates: read and write, read only, or (without `read`) write
// only. Answers the DOS handle. Raises file_error 9 for a name that is too long or designates no
// single file (DOS is not asked), 2 when DOS refuses.
std::int16_t primio_open(const filename_t& name, bool write, bool read);
// Closes a handle opened here; -1 is ignored. Raises file_error 8 for a bad handle, 7 when DOS
// refuses or the user declined to retry after a critical error.
void primio_close(std::int16_t handle);
// Moves the file pointer (method 0 from the start, 1 from the current position, 2 from the end)
// and answers the new position. Raises file_error 8 for a bad handle, 3 when DOS refuses.
std::int32_t primio_seek(std::int16_t handle, std::int32_t offset, std::int16_t method);
// Reads exactly `count` bytes. Raises file_error 8 for a bad handle, 4 when DOS refuses or the
// file ends first.
void primio_read(std::int16_t handle, void* buffer, std::uint16_t count);
// The path text recorded for a handle: `pending_name` for -1, the `handle_names` entry for 0 to
// 19 (null if never opened), null for any other value.
const char* primio_name(std::int16_t handle);

// Throws file_error(code, handle, "file\primio", line).
[[noreturn]] void raise_file_error(std::int16_t code, std::int16_t handle, std::int16_t line);

} // namespace zo
