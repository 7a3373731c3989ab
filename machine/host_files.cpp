#include "machine/host_files.hpp"

#include "machine/process.hpp"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

std::optional<std::string> read_host_file_start(const char* path, std::size_t n) {
    bool regular = true;
    const int fd = open_regular(path, regular);
    if (fd == -1) {
        return std::nullopt;
    }
    std::string bytes(n, '\0');
    std::size_t have = 0;
    while (have < n) {
        const ssize_t got = ::read(fd, bytes.data() + have, n - have);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
        have += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    ::close(fd);
    bytes.resize(have);
    return bytes;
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

} // namespace zo::machine
