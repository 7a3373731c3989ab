// A whole file the programs write at a host path (the map, the page): one that appears complete or
// not at all, and that leaves nothing behind when the program ends before it is in place.
//
// Contract of this header:
// - `host_output_file(path)` checks the path and makes the file's temporary file. The path must
//   name a regular file that may be written, or nothing: a directory is refused ("Is a
//   directory"), and so are a FIFO, a device and a socket ("Not a regular file"), without
//   anything opened that could block; a folder that takes no new file refuses it too. A path that
//   is a link has the file the link leads to replaced, in that file's folder. `is_open()` tells
//   whether the temporary file was made; `failure()` is otherwise the host's text of the error
//   that stopped it, as the host gives it.
// - The temporary file has no name until the commit: it is an unnamed file in the folder, which
//   the host removes however the process ends. Where the folder's file system has no unnamed
//   files, the bytes are held in memory instead, and a new file is made exclusively in the folder
//   and removed again at once to show that the folder takes one.
// - `write(bytes)` writes every byte, waiting out a full non-blocking descriptor. After a failed
//   write nothing more is written and it answers false.
// - `commit()` flushes the bytes to the disk, gives them a name in the folder ("." and the file's
//   name, cut to 200 bytes, then "." and six random letters and ".tmp") and renames that over the
//   path, with the permissions 0666 less the umask. It answers whether every write and these
//   steps succeeded, `failure()` naming the first error otherwise, when the path is left as it was
//   and the name is gone. While the name exists, every signal that could end the process but
//   SIGKILL (and those of a faulting instruction) waits until the name is renamed or removed, so
//   no end of the program but SIGKILL at that moment leaves it behind; where the bytes were held
//   in memory, the waiting covers their writing and flushing too. A second commit answers as the
//   first did. Until the commit the file at the path, if any, stays as it was.
// - A file destroyed without a commit leaves nothing.
// Host calls interrupted by a signal are repeated.
#pragma once

#include <string>
#include <string_view>

namespace zo::machine {

// How the bytes wait for the commit: in an unnamed file of the folder, or, where its file system
// has none, in memory, named only while the commit writes them.
enum class temporary_file { unnamed, named_at_commit };

// host_output_file: fields in this order.
// - `folder_`: the descriptor of the folder that holds the file, -1 once committed or discarded,
//   or when the temporary file could not be made.
// - `fd_`: the unnamed temporary file's descriptor, -1 when there is none.
// - `kind_`: where the bytes wait; `held_`: the bytes written, for `named_at_commit`.
// - `name_`: the file's name in the folder.
// - `error_`: the errno of the first failure (`not_regular` for a path of another kind), 0 while
//   there is none.
class host_output_file {
  public:
    // `kind` unnamed takes the file system's unnamed files where it has them, else holds the
    // bytes in memory; `named_at_commit` always holds them.
    explicit host_output_file(const char* path, temporary_file kind = temporary_file::unnamed);
    ~host_output_file();
    host_output_file(const host_output_file&) = delete;
    host_output_file& operator=(const host_output_file&) = delete;

    bool is_open() const noexcept { return folder_ >= 0; }
    bool write(std::string_view bytes) noexcept;
    bool commit() noexcept;
    const char* failure() const noexcept;

  private:
    static constexpr int not_regular = -1;

    void open_folder(const std::string& target);
    void open_temporary();
    int link_into_place() noexcept;
    int write_into_place() noexcept;
    void discard() noexcept;

    int folder_ = -1;
    int fd_ = -1;
    temporary_file kind_;
    std::string held_;
    std::string name_;
    int error_ = 0;
};

} // namespace zo::machine
