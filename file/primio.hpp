// primio: the layer through which the library opens, positions, reads and closes files. Every
// failure becomes a file_error of "file\primio"; a DOS critical error during a call becomes a
// question to the user through `retry_hook`, and the call is repeated as long as the answer is
// yes; the path text of every handle opened here is kept, so errors and the critical-error prompt
// can name the file.
#pragma once

#include "except/dos_state.hpp"
#include "file/filename.hpp"

#include <cstdint>

namespace zo {

// Asked after a DOS critical error with the operation's text (a "@%" key or a plain text) and the
// handle (-1 while a file is being opened); nonzero repeats the call.
using retry_function = std::int16_t (*)(const char* message, std::int16_t handle);

// Module state, beside the path texts `handle_names` and `pending_name` that this module records
// in except/dos_state.hpp (where `primio_name` reads them):
// - `handle_open[h]`: 1 while h is open through this module, else 0.
// - `retry_hook`: the critical-error question; the console prompt at start.
extern std::int16_t handle_open[primio_handle_count];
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
// The module that names every file_error, raised here or through `raise_file_error`.
inline constexpr const char* primio_module = "file\\primio";

// Throws file_error(code, handle, primio_module, line).
[[noreturn]] void raise_file_error(std::int16_t code, std::int16_t handle, std::int16_t line);

} // namespace zo
