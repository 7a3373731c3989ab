#include "machine/host_output_file.hpp"

#include "machine/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zo::machine {

namespace {

constexpr int temporary_attempts = 100;
constexpr std::size_t temporary_name_limit = 200; // bytes of the file's name kept in it

// Spreads the bits of a value over all 64 (the finaliser of the split-mix generator).
std::uint64_t spread(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

// "." and the file's name, then "." and six letters and digits that differ from call to call and
// from process to process, and ".tmp".
std::string temporary_name(const std::string& name) {
    static std::uint64_t calls = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = spread(static_cast<std::uint64_t>(::getpid()) << 32 ^
                                 static_cast<std::uint64_t>(now.tv_sec) << 40 ^
                                 static_cast<std::uint64_t>(now.tv_nsec) ^ ++calls << 52);
    constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text = "." + name.substr(0, temporary_name_limit) + ".";
    for (int i = 0; i < 6; ++i) {
        text += letters[mixed % letters.size()];
        mixed /= letters.size();
    }
    return text + ".tmp";
}

// Gives `name` in `folder` to a new file, never through a link, trying names until one is free;
// `make(name)` answers 0 or the errno of one try. Answers 0 or the first error that is not a
// name taken.
template <class Make>
int under_free_name(const std::string& name, std::string& temporary, Make make) {
    int error = EEXIST;
    for (int attempt = 0; attempt < temporary_attempts && error == EEXIST; ++attempt) {
        temporary = temporary_name(name);
        error = make(temporary);
    }
    return error;
}

// A new file only, never through a link; a signal's interruption is repeated.
int retrying_create(int folder, const char* name) {
    int fd;
    do {
        fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd == -1 && errno == EINTR);
    return clear_of_standard(fd);
}

// Why an output path may not be replaced: 0 for a regular file that may be written, or nothing;
// EISDIR for a directory, `not_regular` for another kind, else the host's error.
int refusal_of(const char* path, int not_regular) {
    struct stat status;
    if (::stat(path, &status) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(status.st_mode)) {
        return not_regular;
    }
    return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Takes a path that is a link to the file it leads to; answers 0 or the host's error.
int follow_link(std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return 0;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return errno;
    }
    path = resolved;
    std::free(resolved);
    return 0;
}

// Whether an unnamed file failed only because the file system (or the host) has none.
bool no_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Every signal that could end the process waits while one lives: all but SIGKILL and SIGSTOP,
// which cannot wait, and those of a faulting instruction, which must not.
class signals_held {
  public:
    signals_held() noexcept {
        sigset_t all;
        sigfillset(&all);
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
            sigdelset(&all, fault);
        }
        ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~signals_held() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

  private:
    sigset_t saved_;
};

// Links an unnamed file to `name` in `folder`: through its descriptor where the host allows it,
// else through the descriptor's entry under /proc. Answers 0 or the errno.
int link_unnamed(int fd, int folder, const char* name) {
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) {
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    char entry[32];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, entry, folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

} // namespace

host_output_file::host_output_file(const char* path, temporary_file kind)
    : kind_(kind), error_(refusal_of(path, not_regular)) {
    std::string target = path;
    if (error_ == 0) {
        error_ = follow_link(target);
    }
    if (error_ == 0) {
        open_folder(target);
    }
    if (error_ == 0) {
        open_temporary();
    }
    if (error_ != 0 && folder_ >= 0) {
        ::close(std::exchange(folder_, -1));
    }
}

// The folder is the path up to its last slash; a path that ends in one names a folder.
void host_output_file::open_folder(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    name_ = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") {
        error_ = EISDIR;
        return;
    }
    folder_ = clear_of_standard(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder_ < 0) {
        error_ = errno;
    }
}

// 1. An unnamed file in the folder, where it is asked for and the file system has them.
// 2. Else a named file made and removed at once, the signals held meanwhile, to show that the
//    folder takes a new file; the bytes then wait in memory.
void host_output_file::open_temporary() {
    if (kind_ == temporary_file::unnamed) {
        do {
            fd_ = clear_of_standard(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        } while (fd_ == -1 && errno == EINTR);
        if (fd_ >= 0 || !no_unnamed_files(errno)) {
            error_ = fd_ >= 0 ? 0 : errno;
            return;
        }
        kind_ = temporary_file::named_at_commit;
    }
    const signals_held held;
    std::string probe;
    error_ = under_free_name(name_, probe, [&](const std::string& name) {
        const int fd = retrying_create(folder_, name.c_str());
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        ::unlinkat(folder_, name.c_str(), 0);
        return 0;
    });
}

host_output_file::~host_output_file() {
    discard();
}

bool host_output_file::write(std::string_view bytes) noexcept {
    if (folder_ < 0 || error_ != 0) {
        return false;
    }
    if (fd_ >= 0) {
        error_ = write_fully(fd_, bytes.data(), bytes.size());
        return error_ == 0;
    }
    try {
        held_.append(bytes);
    } catch (...) {
        error_ = ENOMEM;
    }
    return error_ == 0;
}

// The unnamed file's bytes reach the disk before it has a name; from the link to the rename or
// the removal, the signals are held.
int host_output_file::link_into_place() noexcept {
    if (::fdatasync(fd_) != 0) {
        return errno;
    }
    const signals_held held;
    std::string temporary;
    int error = under_free_name(name_, temporary, [&](const std::string& name) {
        return link_unnamed(fd_, folder_, name.c_str());
    });
    if (error == 0 && ::renameat(folder_, temporary.c_str(), folder_, name_.c_str()) != 0) {
        error = errno;
        ::unlinkat(folder_, temporary.c_str(), 0);
    }
    return error;
}

// The held bytes are written to a new named file, flushed and renamed, the signals held
// throughout; on a failure the file is removed. The host has closed a descriptor even when it
// reports an error, interruption included.
int host_output_file::write_into_place() noexcept {
    const signals_held held;
    std::string temporary;
    int fd = -1;
    int error = under_free_name(name_, temporary, [&](const std::string& name) {
        fd = retrying_create(folder_, name.c_str());
        return fd >= 0 ? 0 : errno;
    });
    if (error != 0) {
        return error;
    }
    error = write_fully(fd, held_.data(), held_.size());
    if (error == 0 && ::fdatasync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::renameat(folder_, temporary.c_str(), folder_, name_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlinkat(folder_, temporary.c_str(), 0);
    }
    return error;
}

bool host_output_file::commit() noexcept {
    if (folder_ < 0) {
        return error_ == 0;
    }
    if (error_ == 0) {
        error_ = fd_ >= 0 ? link_into_place() : write_into_place();
    }
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1)); // its bytes were on the disk before it was linked
    }
    held_ = std::string();
    ::close(std::exchange(folder_, -1));
    return error_ == 0;
}

void host_output_file::discard() noexcept {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (folder_ >= 0) {
        ::close(std::exchange(folder_, -1));
    }
}

const char* host_output_file::failure() const noexcept {
    if (error_ == not_regular) {
        return "Not a regular file";
    }
    return error_ == 0 ? "" : std::strerror(error_);
}

} // namespace zo::machine
