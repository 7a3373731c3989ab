// Files of the host itself, outside the simulated drive C:, for tools that run beside the program
// and take host paths on their command line.
//
// Contract of this header:
// - `read_host_file(path)` reads the regular file at the host path whole. It refuses, as the
//   program's whole-file reader does, a file of `whole_file_limit` bytes or more, and a path that
//   is not a regular file (a directory, FIFO or device is never opened for reading, so the call
//   never blocks). On success `read` is true and `bytes` holds the file's bytes as they are (NUL
//   bytes included). On failure `read` is false, `bytes` is empty and `failure` says why in a
//   short lowercase text (the host's error text, or "not a regular file", or "file of 65535 bytes
//   or more").
// - `write_host_stream(stream, bytes)` writes all bytes, unbuffered, to the host's standard output
//   or standard error, waiting out interruptions and a full non-blocking descriptor. A failed
//   write of standard output ends the process as `end_on_write_error` (machine/process.hpp) says;
//   one of standard error, where nothing is left to report it on, is given up.
// Host calls interrupted by a signal are repeated.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zo::machine {

// The first file length the program's whole-file reader refuses: a length and the NUL after it
// must fit 16 bits.
inline constexpr std::size_t whole_file_limit = 0xFFFF;

struct host_file_text {
    bool read = false;
    std::string bytes;
    std::string failure;
};

host_file_text read_host_file(const char* path);

enum class host_stream { output, error };

void write_host_stream(host_stream stream, std::string_view bytes);

} // namespace zo::machine
