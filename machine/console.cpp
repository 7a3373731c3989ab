// The console's staging: the run time's stream buffer, the staging area the output waits in, and
// its delivery to file descriptor 1 (through the rendering) or to a capture.
#include "machine/console.hpp"
#include "machine/console_internal.hpp"
#include "machine/process.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace zo::machine {

namespace {
char first_staging[console_staging_size];
} // namespace

namespace detail {

constinit console_stream out{.staged = first_staging, .capacity = console_staging_size};

void write_to_standard_output(const char* data, std::size_t length) noexcept {
    if (const int error = write_fully(STDOUT_FILENO, data, length)) {
        end_on_write_error("standard output", error);
    }
}

} // namespace detail

namespace {

using detail::out;

// Every output first hands the host's stdio over, but inside a console_run, whose start did.
void hand_over_outside_a_run() noexcept {
    if (!out.in_run) {
        detail::hand_over_host_output();
    }
}

void deliver(const char* data, std::size_t length) noexcept {
    if (out.capture != nullptr) {
        out.capture->append(data, length);
    } else if (out.rendering != console_rendering::bytes) {
        detail::write_rendered(out.rendering, data, length);
    } else {
        detail::write_to_standard_output(data, length);
    }
}

void flush_at_exit() {
    console_flush();
}

// The run time takes its stream buffer at the first output, from the program's heap. A heap
// that cannot give it leaves the stream unbuffered, so even a report of that heap's failure is
// written.
void take_buffer() noexcept {
    if (out.block != nullptr || out.allocate == nullptr) {
        return;
    }
    try {
        out.block = static_cast<char*>(out.allocate(stdout_buffer_size));
    } catch (...) {
        out.allocate = nullptr;
        return;
    }
    if (!out.exit_flush_registered) {
        std::atexit(flush_at_exit);
        out.exit_flush_registered = true;
    }
}

// A staging area of at least n bytes, nothing waiting in it. The area it replaces is given back
// unless it is the static one.
void grow_staging(std::size_t n) {
    char* larger = new char[n];
    if (out.staged != first_staging) {
        delete[] out.staged;
    }
    out.staged = larger;
    out.capacity = n;
}

} // namespace

void set_console_allocator(buffer_allocator allocate) noexcept {
    out.allocate = allocate;
}

void set_console_rendering(console_rendering rendering) noexcept {
    console_flush();
    out.rendering = rendering;
}

void console_write(const char* data, std::size_t length) {
    hand_over_outside_a_run();
    take_buffer();
    if (out.block == nullptr) {
        deliver(data, length);
        return;
    }
    if (length > out.capacity - out.used) {
        console_flush();
        if (length > out.capacity) {
            deliver(data, length);
            return;
        }
    }
    std::memcpy(out.staged + out.used, data, length);
    out.used += length;
}

char* console_reserve(std::size_t n) {
    hand_over_outside_a_run();
    take_buffer();
    if (n > out.capacity - out.used) {
        console_flush();
        if (n > out.capacity) {
            grow_staging(n);
        }
    }
    return out.staged + out.used;
}

void console_commit(const char* end) noexcept {
    out.used = static_cast<std::size_t>(end - out.staged);
    if (out.block == nullptr) {
        console_flush();
    }
}

void console_vprintf(const char* format, std::va_list args) {
    char local[512];
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(local, sizeof local, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof local) {
        console_write(local, static_cast<std::size_t>(n));
    } else {
        std::string wide(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(wide.data(), wide.size(), format, again);
        console_write(wide.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
}

void console_printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    console_vprintf(format, args);
    va_end(args);
}

void console_puts(const char* text) {
    console_write(text, std::strlen(text));
    console_putchar('\n');
}

void console_putchar(char c) {
    console_write(&c, 1);
}

void console_flush() noexcept {
    if (out.used > 0) {
        deliver(out.staged, out.used);
        out.used = 0;
    }
}

void abnormal_termination() noexcept {
    console_flush();
    std::abort();
}

void abort_with_report(const char* prefix, const char* report) noexcept {
    console_flush();
    // The program's own output up to the fault, which abort would leave in stdio's buffer when
    // standard output is a file or a pipe; written after the console's, as it was.
    std::fflush(stdout);
    (void)write_fully(STDERR_FILENO, prefix, std::strlen(prefix));
    (void)write_fully(STDERR_FILENO, report, std::strlen(report));
    (void)write_fully(STDERR_FILENO, "\n", 1);
    std::abort();
}

void startup_failure(const char* message) noexcept {
    (void)write_fully(STDERR_FILENO, message, std::strlen(message));
    (void)write_fully(STDERR_FILENO, "\n", 1);
    std::_Exit(1);
}

} // namespace zo::machine
