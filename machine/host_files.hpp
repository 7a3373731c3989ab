// Files of the host itself, outside the simulated drive C:, named by host paths on a command line:
// the files that tools beside the program read, and the whole files the programs write (the map).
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
// - `host_output_file(path)` makes a whole file at the host path, one that appears complete or not
//   at all. The bytes go to a new temporary file in the same folder (named "." and the file's
//   name, cut to 200 bytes, then "." and six random letters and ".tmp"; created exclusively, with
//   permissions 0666 less the umask), and `commit()` renames it over the path once every byte is
//   written and flushed to the disk. Until then the file at the path, if any, stays as it was. A
//   file destroyed without a commit, or whose writing failed, removes its temporary file; a
//   process killed meanwhile leaves it behind and the path untouched. A path that is a link has
//   the file the link leads to replaced. The path must name a regular file that may be written,
//   or nothing: a directory is refused ("Is a directory"), and so are a FIFO, a device and a
//   socket ("Not a regular file"), without anything opened that could block; a folder that takes
//   no new file refuses it too. `is_open()` tells whether the temporary file was made; `failure()`
//   is then the host's text of the error that stopped it, as the host gives it.
// - `write(bytes)` writes every byte, waiting out a full non-blocking descriptor. After a failed
//   write nothing more is written and it answers false.
// - `commit()` flushes the bytes to the disk, closes the temporary file and renames it over the
//   path; it answers whether every write and these steps succeeded, `failure()` naming the first
//   error otherwise, when the path is left as it was. A second commit answers as the first did.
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

enum class host_stream { output, error };

void write_host_stream(host_stream stream, std::string_view bytes);

struct host_file_id {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const host_file_id&, const host_file_id&) = default;
};

std::optional<host_file_id> host_file_identity(const char* path) noexcept;

// host_output_file: fields in this order.
// - `folder_`: the descriptor of the folder that holds the file and its temporary file, -1 once
//   committed or discarded, or when the temporary file could not be made.
// - `fd_`: the temporary file's descriptor, -1 whenever `folder_` is.
// - `name_`, `temporary_`: the file's name in the folder and its temporary file's.
// - `error_`: the errno of the first failure (`not_regular` for a path of another kind), 0 while
//   there is none.
class host_output_file {
  public:
    explicit host_output_file(const char* path);
    ~host_output_file();
    host_output_file(const host_output_file&) = delete;
    host_output_file& operator=(const host_output_file&) = delete;

    bool is_open() const noexcept { return fd_ >= 0; }
    bool write(std::string_view bytes) noexcept;
    bool commit() noexcept;
    const char* failure() const noexcept;

  private:
    static constexpr int not_regular = -1;

    void open_temporary(const std::string& target);
    void discard() noexcept;

    int folder_ = -1;
    int fd_ = -1;
    std::string name_;
    std::string temporary_;
    int error_ = 0;
};

} // namespace zo::machine
