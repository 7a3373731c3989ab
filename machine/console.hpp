// The run-time library's console output: formatted output, line output and flush to standard
// output, and abnormal termination.
//
// At its first output the console takes the run time's 512-byte stream buffer through the
// allocator that the library registers (the library's own `malloc`), whether or not the output is
// a terminal; the block is never given back, so every dump shows it. The bytes themselves wait on
// the host, in a staging area of the machine's own (64 KiB, more when one reservation needs it), so
// that each flush is one write. Until an allocator is registered the output is written unbuffered.
// Output is written to file descriptor 1 on `console_flush`, before an abnormal termination, at
// exit, and when the staging area is full. Writing waits out interruptions and a full non-blocking
// descriptor; a write that fails ends the process there, as `end_on_write_error`
// (machine/process.hpp) says, so output is never lost without a sign.
//
// Formats are checked at compile time where they are literals; a caller with a run-time format
// must have checked its conversions against the arguments it passes (`%ld` takes a `long`).
//
// Writers that format their own fields write in place: `console_reserve(n)` answers room for n
// bytes at the end of the staged output (writing out what waits first when they would not fit),
// and `console_commit(end)` takes the bytes up to `end` as written. Nothing else may write to the
// console between the two.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace zo::machine {

inline constexpr std::size_t stdout_buffer_size = 512;
inline constexpr std::size_t console_staging_size = 64 * 1024;

using buffer_allocator = void* (*)(std::size_t);
void set_console_allocator(buffer_allocator allocate) noexcept;

[[gnu::format(printf, 1, 2)]] void console_printf(const char* format, ...);
void console_vprintf(const char* format, std::va_list args);
void console_write(const char* data, std::size_t length);
void console_puts(const char* text); // the text and a line end
void console_putchar(char c);
char* console_reserve(std::size_t n);
void console_commit(const char* end) noexcept;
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
