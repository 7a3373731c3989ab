// Files of the host itself, outside the simulated drive C:, that the program writes by a host path
// named on its command line.
//
// Contract of this header:
// - `host_output_file(path)` creates the file at the host path, or empties the one there, for
//   writing (permissions 0666 less the umask). Opening never blocks: a FIFO without a reader is
//   refused. `is_open()` tells whether it worked; `failure()` is then the host's text of the
//   error that stopped it.
// - `write(bytes)` writes every byte: interrupted writes are repeated and a full non-blocking
//   descriptor is waited out. After a failed write nothing more is written and it answers false.
// - `close()` closes the file and answers whether every write and the close itself succeeded,
//   `failure()` naming the first error otherwise. The destructor closes a file still open.
#pragma once

#include <string_view>

namespace zo::machine {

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
