// What the parts of the console (machine/console.hpp) share; nothing outside machine/ includes it.
// console.cpp stages the output and delivers it; console_rendering.cpp shows the bytes on their
// way to file descriptor 1 and detects the rendering a terminal takes; console_host.cpp hands the
// host's stdio output over before the console's; console_capture.cpp collects the output for
// tests.
#pragma once

#include "machine/console.hpp"

#include <cstddef>
#include <string>

namespace zo::machine::detail {

// console_stream: the console's standard output.
// - `allocate`: the library's allocator, null until registered, and null again once it could
//   not give the stream buffer: output is then unbuffered, as the run time's is without one.
// - `block`: the 512-byte stream buffer taken through it at the first output, null before.
// - `staged`/`capacity`: the staging area, the static one or, once a reservation needed more, a
//   larger one from the host that replaced it; `used`: the bytes waiting in it.
// - `capture`: the string a console_capture collects into, null for file descriptor 1.
// - `rendering`: how the bytes are shown as they are written to file descriptor 1.
// - `in_run`: a console_run lives; the host's stdio was handed over as it started.
// Invariant: used <= capacity; while `block` is null nothing waits outside a reservation.
struct console_stream {
    buffer_allocator allocate = nullptr;
    char* block = nullptr;
    char* staged = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
    bool exit_flush_registered = false;
    std::string* capture = nullptr;
    console_rendering rendering = console_rendering::bytes;
    bool in_run = false;
};
extern console_stream out;

// Writes the bytes to file descriptor 1 whole; a failed write ends the program (see
// end_on_write_error): output is never silently lost.
void write_to_standard_output(const char* data, std::size_t length) noexcept;
// The rendering stage: the bytes as `rendering` shows them, written to file descriptor 1.
void write_rendered(console_rendering rendering, const char* data, std::size_t length) noexcept;
// Writes out what the host's stdio holds for standard output, after the bytes staged here.
void hand_over_host_output() noexcept;

} // namespace zo::machine::detail
