// Files of the host itself, outside the simulated drive C:, named by host paths on a command line:
// the files that tools beside the program read, and the one the program's map is written to.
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
// - `host_output_file(path)` creates the file at the host path, or empties the one there, for
//   writing (permissions 0666 less the umask). Opening never blocks: a FIFO without a reader is
//   refused. `is_open()` tells whether it worked; `failure()` is then the host's text of the
//   error that stopped it, as the host gives it.
// - `write(bytes)` writes every byte, waiting out a full non-blocking descriptor. After a failed
//   write nothing more is written and it answers false.
// - `close()` closes the file and answers whether every write and the close itself succeeded,
//   `failure()` naming the first error otherwise. The destructor closes a file still open.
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

// host_output_file: fields in this order.
// - `fd_`: the host descriptor, -1 once closed or when the file could not be opened.
// - `error_`: the errno of the first failure, 0 while there is none.
class host_output_file {
  public:
    explicit host_output_file(const char* path) noexcept;
    ~host_output_file();
    host_output_file(const host_output_file&) = delete;
    host_output_file& operator=(const host_output_file&) = delete;

    bool is_open() const noexcept { return fd_ >= 0; }
    bool write(std::string_view bytes) noexcept;
    bool close() noexcept;
    const char* failure() const noexcept;

  private:
    int fd_;
    int error_ = 0;
};

} // namespace zo::machine
