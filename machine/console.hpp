// The run-time library's console output: formatted output, line output and flush to standard
// output, and abnormal termination.
//
// Standard output is buffered in a 512-byte block that the console takes, at its first output,
// through the allocator that the library registers (the library's own `malloc`), whether or not
// the output is a terminal; the block is never given back. Until an allocator is registered the
// output is written unbuffered. Output is written to file descriptor 1 when the buffer fills, on
// `console_flush`, before an abnormal termination and at exit. Writing waits out interruptions and
// a full non-blocking descriptor; a write that fails ends the process there, as
// `end_on_write_error` (machine/process.hpp) says, so output is never lost without a sign.
//
// Formats are checked at compile time where they are literals; a caller with a run-time format
// must have checked its conversions against the arguments it passes (`%ld` takes a `long`).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace zo::machine {

inline constexpr std::size_t stdout_buffer_size = 512;

using buffer_allocator = void* (*)(std::size_t);
void set_console_allocator(buffer_allocator allocate) noexcept;

[[gnu::format(printf, 1, 2)]] void console_printf(const char* format, ...);
void console_vprintf(const char* format, std::va_list args);
void console_write(const char* data, std::size_t length);
void console_puts(const char* text); // the text and a line end
void console_putchar(char c);
void console_flush() noexcept;

// Ends the process at once: flushes standard output, then aborts (no unwinding, no destructors).
// Should the flush fail, the process ends as that failure says instead.
[[noreturn]] void abnormal_termination() noexcept;

// Start-up could not build the machine: the message goes to standard error, the exit status is 1.
[[noreturn]] void startup_failure(const char* message) noexcept;

// Collects everything written to standard output while it lives, for tests; flushes go to it.
class console_capture {
  public:
    console_capture();
    ~console_capture();
    console_capture(const console_capture&) = delete;
    console_capture& operator=(const console_capture&) = delete;
    std::string text(); // flushes, then answers what was captured so far
  private:
    std::string captured_;
    std::string* previous_;
};

} // namespace zo::machine
