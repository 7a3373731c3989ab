// Files of the host itself, outside the simulated drive C:, named by host paths on a command line:
// the files that tools beside the program read, and the host's standard streams. The whole files
// the programs write (the map, the page) are machine/host_output_file.hpp's.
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
// - `host_file_identity(path)` is the device and inode of the file at the host path, links
//   followed; none when nothing is there. Two paths name the same file when these are equal,
//   whatever their texts, so an output path can be told from an input file it must not replace.
// Host calls interrupted by a signal are repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The first `n` bytes of the regular file at the host path (fewer if it is shorter); none when
// nothing readable is there or it is no regular file. Opened as read_host_file opens, never
// blocking.
std::optional<std::string> read_host_file_start(const char* path, std::size_t n);

enum class host_stream { output, error };

void write_host_stream(host_stream stream, std::string_view bytes);

struct host_file_id {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const host_file_id&, const host_file_id&) = default;
};

std::optional<host_file_id> host_file_identity(const char* path) noexcept;

} // namespace zo::machine
