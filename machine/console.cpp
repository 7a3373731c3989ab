#include "machine/console.hpp"

#include "machine/process.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace zo::machine {

namespace {

// stdout_stream: the console's standard output.
// - `allocate`: the library's allocator, null until registered; `block`: the 512-byte stream
//   buffer taken through it at the first output, null before.
// - `staged`/`capacity`: the staging area, the static one or, once a reservation needed more, a
//   larger one from the host that replaced it; `used`: the bytes waiting in it.
// - `capture`: the string a console_capture collects into, null for file descriptor 1.
// Invariant: used <= capacity; while `block` is null nothing waits outside a reservation.
struct stdout_stream {
    buffer_allocator allocate = nullptr;
    char* block = nullptr;
    char* staged = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
    bool exit_flush_registered = false;
    std::string* capture = nullptr;
};
char first_staging[console_staging_size];
stdout_stream out{nullptr, nullptr, first_staging, console_staging_size, 0, false, nullptr};

// A failed write ends the program (see end_on_write_error): output is never silently lost.
void write_to_standard_output(const char* data, std::size_t length) noexcept {
    if (const int error = write_fully(STDOUT_FILENO, data, length)) {
        end_on_write_error("standard output", error);
    }
}

void deliver(const char* data, std::size_t length) noexcept {
    if (out.capture != nullptr) {
        out.capture->append(data, length);
    } else {
        write_to_standard_output(data, length);
    }
}

void flush_at_exit() {
    console_flush();
}

// The run time takes its stream buffer at the first output, from the program's heap.
void take_buffer() {
    if (out.block != nullptr || out.allocate == nullptr) {
        return;
    }
    out.block = static_cast<char*>(out.allocate(stdout_buffer_size));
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

void console_write(const char* data, std::size_t length) {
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

void startup_failure(const char* message) noexcept {
    (void)write_fully(STDERR_FILENO, message, std::strlen(message));
    (void)write_fully(STDERR_FILENO, "\n", 1);
    std::_Exit(1);
}

console_capture::console_capture() : previous_(out.capture) {
    console_flush();
    out.capture = &captured_;
}

console_capture::~console_capture() {
    console_flush();
    out.capture = previous_;
}

std::string console_capture::text() {
    console_flush();
    return captured_;
}

} // namespace zo::machine
