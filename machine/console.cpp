#include "machine/console.hpp"

#include "machine/cp437.hpp"
#include "machine/process.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <unistd.h>

namespace zo::machine {

namespace {

// stdout_stream: the console's standard output.
// - `allocate`: the library's allocator, null until registered, and null again once it could
//   not give the stream buffer: output is then unbuffered, as the run time's is without one.
// - `block`: the 512-byte stream buffer taken through it at the first output, null before.
// - `staged`/`capacity`: the staging area, the static one or, once a reservation needed more, a
//   larger one from the host that replaced it; `used`: the bytes waiting in it.
// - `capture`: the string a console_capture collects into, null for file descriptor 1.
// - `rendering`: how the bytes are shown as they are written to file descriptor 1.
// Invariant: used <= capacity; while `block` is null nothing waits outside a reservation.
struct stdout_stream {
    buffer_allocator allocate = nullptr;
    char* block = nullptr;
    char* staged = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
    bool exit_flush_registered = false;
    std::string* capture = nullptr;
    console_rendering rendering = console_rendering::bytes;
};
char first_staging[console_staging_size];
stdout_stream out{nullptr, nullptr, first_staging, console_staging_size,
                  0,       false,   nullptr,       console_rendering::bytes};

// One byte as a rendering shows it: up to four bytes ("M-^?" is the longest).
struct shown_byte {
    char text[4];
    std::uint8_t length;
};
using rendering_table = std::array<shown_byte, 256>;

shown_byte shown(std::string_view text) noexcept {
    shown_byte s{};
    text.copy(s.text, sizeof s.text);
    s.length = static_cast<std::uint8_t>(text.size());
    return s;
}

shown_byte as_is(unsigned char byte) noexcept {
    return shown(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

// The controls that move the cursor as the PC's screen moved it; every other control byte is a
// picture there.
bool moves_the_cursor(unsigned char byte) noexcept {
    return byte == '\n' || byte == '\r' || byte == '\t' || byte == '\b';
}

shown_byte glyph_of(unsigned char byte) noexcept {
    return moves_the_cursor(byte) ? as_is(byte) : shown(cp437_glyph(byte));
}

// Caret notation as `cat -v` writes it: "M-" for the high bit, "^" and the letter for a control,
// "^?" for DEL.
shown_byte caret_of(unsigned char byte) noexcept {
    if (moves_the_cursor(byte) || (byte >= 0x20 && byte < 0x7F)) {
        return as_is(byte);
    }
    char text[4];
    std::size_t length = 0;
    if (byte >= 0x80) {
        text[length++] = 'M';
        text[length++] = '-';
    }
    const auto low = static_cast<unsigned char>(byte & 0x7F);
    if (low < 0x20 || low == 0x7F) {
        text[length++] = '^';
        text[length++] = low == 0x7F ? '?' : static_cast<char>(low + 0x40);
    } else {
        text[length++] = static_cast<char>(low);
    }
    return shown(std::string_view(text, length));
}

rendering_table table_of(shown_byte (*show)(unsigned char) noexcept) noexcept {
    rendering_table table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
        table[b] = show(static_cast<unsigned char>(b));
    }
    return table;
}

const rendering_table& rendering_of(console_rendering rendering) noexcept {
    static const rendering_table unchanged = table_of(as_is);
    static const rendering_table glyphs = table_of(glyph_of);
    static const rendering_table visible = table_of(caret_of);
    switch (rendering) {
    case console_rendering::glyphs:
        return glyphs;
    case console_rendering::visible:
        return visible;
    case console_rendering::bytes:
        break;
    }
    return unchanged;
}

// A failed write ends the program (see end_on_write_error): output is never silently lost.
void write_to_standard_output(const char* data, std::size_t length) noexcept {
    if (const int error = write_fully(STDOUT_FILENO, data, length)) {
        end_on_write_error("standard output", error);
    }
}

// The rendering stage: each byte becomes its shown text, written out a buffer at a time.
void write_rendered(const char* data, std::size_t length) noexcept {
    static char rendered[16 * 1024];
    const rendering_table& table = rendering_of(out.rendering);
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (used > sizeof rendered - sizeof(shown_byte::text)) {
            write_to_standard_output(rendered, used);
            used = 0;
        }
        const shown_byte& s = table[static_cast<unsigned char>(data[i])];
        std::memcpy(rendered + used, s.text, sizeof s.text);
        used += s.length;
    }
    write_to_standard_output(rendered, used);
}

void deliver(const char* data, std::size_t length) noexcept {
    if (out.capture != nullptr) {
        out.capture->append(data, length);
    } else if (out.rendering != console_rendering::bytes) {
        write_rendered(data, length);
    } else {
        write_to_standard_output(data, length);
    }
}

// The locale the C library takes for the character type: the first of the variables that is set
// and not empty, else "C".
std::string_view character_type_locale(const char* lc_all, const char* lc_ctype,
                                       const char* lang) noexcept {
    for (const char* name : {lc_all, lc_ctype, lang}) {
        if (name != nullptr && *name != '\0') {
            return name;
        }
    }
    return "C";
}

// Code sets compare as the C library compares them: by their letters and digits alone, letter
// case aside, so "UTF-8", "utf8" and "Utf_8" are the same.
bool same_code_set(std::string_view name, std::string_view lowercase) noexcept {
    std::size_t matched = 0;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9')) {
            continue;
        }
        const char lower = letter ? static_cast<char>(c | 0x20) : c;
        if (matched == lowercase.size() || lowercase[matched] != lower) {
            return false;
        }
        ++matched;
    }
    return matched == lowercase.size();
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

// The host program's own standard output (C stdio, and iostreams synced with it, which share its
// buffer) goes out before the bytes the console is about to take. Whatever stdio holds was written
// after everything staged here, so the staged bytes go first. A capture leaves the host's output
// alone.
void hand_over_host_output() noexcept {
    if (out.capture == nullptr && __fpending(stdout) != 0) {
        console_flush();
        std::fflush(stdout);
    }
}

} // namespace

void set_console_allocator(buffer_allocator allocate) noexcept {
    out.allocate = allocate;
}

void set_console_rendering(console_rendering rendering) noexcept {
    console_flush();
    out.rendering = rendering;
}

console_rendering automatic_rendering() noexcept {
    if (::isatty(STDOUT_FILENO) == 0) {
        return console_rendering::bytes;
    }
    return locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))
               ? console_rendering::glyphs
               : console_rendering::visible;
}

// A locale name is language[_territory][.codeset][@modifier].
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) noexcept {
    const std::string_view name = character_type_locale(lc_all, lc_ctype, lang);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view code_set = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    return same_code_set(code_set, "utf8");
}

std::string_view rendered_byte(console_rendering rendering, unsigned char byte) noexcept {
    const shown_byte& s = rendering_of(rendering)[byte];
    return {s.text, s.length};
}

void console_write(const char* data, std::size_t length) {
    hand_over_host_output();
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
    hand_over_host_output();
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
