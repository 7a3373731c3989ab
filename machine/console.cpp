#include "machine/console.hpp"

#include "machine/process.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace zo::machine {

namespace {

struct stdout_stream {
    buffer_allocator allocate = nullptr;
    char* buffer = nullptr;
    std::size_t used = 0;
    bool exit_flush_registered = false;
    std::string* capture = nullptr;
};
stdout_stream out;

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
    if (out.buffer != nullptr || out.allocate == nullptr) {
        return;
    }
    out.buffer = static_cast<char*>(out.allocate(stdout_buffer_size));
    if (!out.exit_flush_registered) {
        std::atexit(flush_at_exit);
        out.exit_flush_registered = true;
    }
}

} // namespace

void set_console_allocator(buffer_allocator allocate) noexcept {
    out.allocate = allocate;
}

void console_write(const char* data, std::size_t length) {
    take_buffer();
    if (out.buffer == nullptr) {
        deliver(data, length);
        return;
    }
    while (length > 0) {
        if (out.used == stdout_buffer_size) {
            console_flush();
        }
        const std::size_t room = stdout_buffer_size - out.used;
        const std::size_t n = length < room ? length : room;
        std::memcpy(out.buffer + out.used, data, n);
        out.used += n;
        data += n;
        length -= n;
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
        deliver(out.buffer, out.used);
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
