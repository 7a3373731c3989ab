/*
 * Wraps POSIX descriptor, signal and errno calls so that output either arrives whole or ends the
 * process. Writing loops over partial writes and polls while the descriptor is full, handing back
 * an errno instead of raising. The fatal path takes such an errno, and reuses the same write loop
 * for its own message before `_exit`.
 */
#include "machine/process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zo::machine {

namespace {

bool is_open(int fd) noexcept {
    // F_GETFD only reads the descriptor's flags, so the probe changes nothing; EBADF alone counts
    // as closed.
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

bool would_block(int error) noexcept {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until `fd` takes more bytes; answers 0, or the errno of a failing wait.
int wait_until_writable(int fd) noexcept {
    pollfd writable{fd, POLLOUT, 0};
    while (::poll(&writable, 1, -1) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    // `revents` is not examined: poll also returns for POLLERR or POLLHUP, and the repeated write
    // then reports the actual errno.
    return 0;
}

// SIGPIPE with its default disposition, unblocked and raised, ends the process at once.
[[noreturn]] void end_as_broken_pipe() noexcept {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(SIGPIPE, &default_action, nullptr);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    // A blocked SIGPIPE would merely stay pending after the raise, so it is unblocked first.
    sigaddset(&pipe_signal, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);
}

} // namespace

const char* environment_value(const char* name) noexcept {
    return std::getenv(name);
}

bool open_standard_descriptors() noexcept {
    constexpr int access[] = {O_RDONLY, O_WRONLY, O_WRONLY}; // by descriptor
    for (int fd = 0; fd < 3; ++fd) {
        // The descriptors below `fd` are open, so the new one is `fd` itself.
        if (!is_open(fd) && ::open("/dev/null", access[fd]) != fd) {
            return false;
        }
    }
    return true;
}

int clear_of_standard(int fd) noexcept {
    if (fd < 0 || fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // A failing close may overwrite errno, which must still tell why the duplication failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

int write_fully(int fd, const char* data, std::size_t length) noexcept {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n >= 0) {
            // After a partial write only the rest is sent: of 10 bytes with 4 taken, the next
            // round offers 6.
            data += n;
            length -= static_cast<std::size_t>(n);
        } else if (would_block(errno)) {
            if (const int error = wait_until_writable(fd)) {
                return error;
            }
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

void end_on_write_error(const char* stream, int error) noexcept {
    if (error == EPIPE) {
        end_as_broken_pipe();
    }
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%s: write error on %s: %s\n",
                                program_invocation_short_name, stream, std::strerror(error));
    if (n > 0) {
        // snprintf returns the untruncated length: for 300 the buffer holds 255 characters and the
        // NUL, so 255 are written.
        const std::size_t length = std::min(static_cast<std::size_t>(n), sizeof line - 1);
        (void)write_fully(STDERR_FILENO, line, length); // a cut line still names the error
    }
    ::_exit(1);
}

void set_c_error(c_error error) noexcept {
    errno = error == c_error::no_memory ? ENOMEM : EINVAL;
}

} // namespace zo::machine
