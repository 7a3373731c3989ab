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
// Order with the host: what the host program wrote to its C stdio `stdout` (and to `std::cout`
// while iostreams stay synced with stdio, as they are by default) before a console output goes out
// before it, to a terminal, a pipe or a file: each output first writes out what stdio holds,
// after the console's own staged bytes. Host text written after a console output keeps its place
// as long as the console is flushed before stdio writes it, as a dump and a JSON line do at their
// end; a caller that writes through the console directly calls `console_flush` before it goes
// back to stdio. A writer of many outputs with nothing of the host's between them (a dump's lines)
// makes them one `console_run`, which hands stdio over once, as it starts, instead of before each
// output.
//
// Formats are checked at compile time where they are literals; a caller with a run-time format
// must have checked its conversions against the arguments it passes (`%ld` takes a `long`).
//
// Writers that format their own fields write in place: `console_reserve(n)` answers room for n
// bytes at the end of the staged output (writing out what waits first when they would not fit),
// and `console_commit(end)` takes the bytes up to `end` as written. Nothing else may write to the
// console between the two.
//
// The screen: the bytes are the PC's, code page 437 with its pictures for the control bytes. As
// they are delivered to file descriptor 1 the console's rendering shows them (a capture collects
// them as written):
// - `bytes`: unchanged, the default; files and pipes get this and pay nothing for the others.
// - `glyphs`: as the PC's screen showed them, in UTF-8. Line feed, carriage return, tab and
//   backspace stay controls; every other byte is its `cp437_glyph` (10h is U+25BA, 1Bh U+2190,
//   84h U+00E4), so no byte of a text ever reaches the terminal as a control or an escape.
// - `visible`: for a terminal that cannot show UTF-8: printable ASCII and the four controls
//   unchanged, every other byte in caret notation as `cat -v` writes it (10h "^P", 1Bh "^[", 7Fh
//   "^?", 84h "M-^D", E1h "M-a"), so only ASCII reaches the terminal.
// `automatic_rendering()` is the choice for standard output as it is: `bytes` unless it is a
// terminal; for a terminal `glyphs` when the locale names UTF-8 (`locale_is_utf8` of LC_ALL, else
// LC_CTYPE, else LANG, the first one set and not empty, as the C library takes them), `visible`
// otherwise. `set_console_rendering` delivers what waits under the rendering before it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// While it lives the console's outputs are one run: what stdio holds is handed over as the run
// starts, and the host writes nothing to stdio until it ends. Runs nest.
class console_run {
  public:
    console_run() noexcept;
    ~console_run();
    console_run(const console_run&) = delete;
    console_run& operator=(const console_run&) = delete;

  private:
    bool outer_;
};

enum class console_rendering : std::uint8_t { bytes, glyphs, visible };

void set_console_rendering(console_rendering rendering) noexcept;
console_rendering automatic_rendering() noexcept;
// Whether the locale the C library would take from these variables (null: not set) names the
// UTF-8 code set: "C.UTF-8", "de_DE.utf8", "en_US.UTF-8@euro"; not "C", "POSIX", "de_DE".
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) noexcept;
// What the rendering delivers for one byte: 1 to 4 bytes, valid for the whole run.
std::string_view rendered_byte(console_rendering rendering, unsigned char byte) noexcept;

// Ends the process at once: flushes standard output, then aborts (no unwinding, no destructors).
// Should the flush fail, the process ends as that failure says instead.
[[noreturn]] void abnormal_termination() noexcept;

// Ends the process at once on a report: flushes standard output (the console's bytes, then what
// the host program wrote through stdio), writes the prefix, the report and a line end to standard
// error, then aborts, so that a debugger stops there.
[[noreturn]] void abort_with_report(const char* prefix, const char* report) noexcept;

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
