#include "machine/host_files.hpp"

#include "machine/process.hpp"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zo::machine {

namespace {

constexpr std::size_t chunk_size = 16384;

host_file_text failed(std::string why) {
    host_file_text result;
    result.failure = std::move(why);
    return result;
}

// The host's text for an error, begun in lowercase to stand inside a sentence.
std::string host_error_text(int error) {
    std::string text = std::strerror(error);
    if (!text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// Opens without blocking (a FIFO would wait for a writer) and answers -1 for anything but a
// regular file, with errno set; the descriptor blocks again for reading.
int open_regular(const char* path, bool& regular) {
    regular = true;
    int fd;
    do {
        fd = clear_of_standard(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) {
        return -1;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        regular = false;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads to the end of the file, or until it holds the limit; answers false on a read error.
bool read_to_end(int fd, std::string& bytes) {
    char chunk[chunk_size];
    while (bytes.size() < whole_file_limit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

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

// A new file only, never through a link; a signal's interruption is repeated.
int retrying_open(int folder, const char* name) {
    int fd;
    do {
        fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd == -1 && errno == EINTR);
    return fd;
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

} // namespace

// 1. Open a regular file only.
// 2. Read it to its end or to the limit.
// 3. Refuse it at the limit, as the whole-file reader does.
host_file_text read_host_file(const char* path) {
    bool regular = true;
    const int fd = open_regular(path, regular);
    if (fd == -1) {
        return failed(regular ? host_error_text(errno) : "not a regular file");
    }
    host_file_text result;
    const bool complete = read_to_end(fd, result.bytes);
    const int read_error = errno;
    ::close(fd);
    if (!complete) {
        return failed(host_error_text(read_error));
    }
    if (result.bytes.size() >= whole_file_limit) {
        return failed("file of " + std::to_string(whole_file_limit) + " bytes or more");
    }
    result.read = true;
    return result;
}

void write_host_stream(host_stream stream, std::string_view bytes) {
    const bool output = stream == host_stream::output;
    const int error =
        write_fully(output ? STDOUT_FILENO : STDERR_FILENO, bytes.data(), bytes.size());
    if (error != 0 && output) {
        end_on_write_error("standard output", error);
    }
}

std::optional<host_file_id> host_file_identity(const char* path) noexcept {
    struct stat status;
    if (::stat(path, &status) != 0) {
        return std::nullopt;
    }
    return host_file_id{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

host_output_file::host_output_file(const char* path) : error_(refusal_of(path, not_regular)) {
    std::string target = path;
    if (error_ == 0) {
        error_ = follow_link(target);
    }
    if (error_ == 0) {
        open_temporary(target);
    }
}

// The folder is the path up to its last slash; a path that ends in one names a folder.
void host_output_file::open_temporary(const std::string& target) {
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
        return;
    }
    for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
        temporary_ = temporary_name(name_);
        fd_ = clear_of_standard(retrying_open(folder_, temporary_.c_str()));
        if (fd_ >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        error_ = errno;
        ::close(std::exchange(folder_, -1));
    }
}

host_output_file::~host_output_file() {
    discard();
}

bool host_output_file::write(std::string_view bytes) noexcept {
    if (fd_ < 0 || error_ != 0) {
        return false;
    }
    error_ = write_fully(fd_, bytes.data(), bytes.size());
    return error_ == 0;
}

// The host has closed the descriptor even when it reports an error, interruption included.
bool host_output_file::commit() noexcept {
    if (fd_ < 0) {
        return error_ == 0;
    }
    if (error_ == 0 && ::fdatasync(fd_) != 0) {
        error_ = errno;
    }
    if (::close(std::exchange(fd_, -1)) != 0 && error_ == 0) {
        error_ = errno;
    }
    if (error_ == 0 && ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
        error_ = errno;
    }
    if (error_ != 0) {
        ::unlinkat(folder_, temporary_.c_str(), 0);
    }
    ::close(std::exchange(folder_, -1));
    return error_ == 0;
}

void host_output_file::discard() noexcept {
    if (fd_ < 0) {
        return;
    }
    ::close(std::exchange(fd_, -1));
    ::unlinkat(folder_, temporary_.c_str(), 0);
    ::close(std::exchange(folder_, -1));
}

const char* host_output_file::failure() const noexcept {
    if (error_ == not_regular) {
        return "Not a regular file";
    }
    return error_ == 0 ? "" : std::strerror(error_);
}

} // namespace zo::machine
