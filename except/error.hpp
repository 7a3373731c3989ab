// The root of the error family, the one buffer every error text is formatted into, and the
// abnormal end taken when the error machinery itself cannot go on. The concrete classes stand on
// it in except/error_classes.hpp.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace zo {

// error: abstract base of every error the library raises, a std::exception so that code which
// knows only the standard's errors, and terminate's message, can show it. Thrown by value, caught
// by reference. `line` is the source line of the raise as the raiser wrote it (a fixed number the
// user sees); `file` names the source module ("except", "zoheap\zoheap" ...), a literal never
// owned or freed. `text` answers the user text, as the error report shows it; it stays valid until
// the next error text is formatted. Copies copy both fields member by member.
class error : public std::exception {
  public:
    std::int16_t line;
    const char* file;

    virtual const char* text() const = 0;

    // The text as the report shows it and, on a line of its own, the facts a class adds (a bad
    // pointer's, see memory_failure). Never throws, and needs no block of the heap that could
    // fail: the text falls back to a static buffer when the heap cannot give one, and where the
    // text cannot be had at all, what() answers the module, line and code ("zoheap\zoheap(185)
    // code 1"). Valid until the next error text or what() of any error.
    const char* what() const noexcept override;

    // shown_code's answer for a class without codes.
    static constexpr std::int32_t no_code = -0x8000;

  protected:
    error(const char* file_name, std::int16_t source_line) : line(source_line), file(file_name) {}
    error(const error&) = default;
    error& operator=(const error&) = default;
    ~error() override = default;

    // The line of facts that what() shows below the text, written into `out` (`room` bytes, the
    // NUL included) without its line end; answers its length, 0 for none (the default).
    virtual std::size_t facts_line(char* out, std::size_t room) const noexcept;
    // The code that what()'s last resort shows; none (no_code) by default.
    virtual std::int32_t shown_code() const noexcept;
};

// error_heap: where the error texts and the copies that errors own take their blocks. The global
// heap registers its plain allocation (which raises when it cannot serve) and its release (which
// swallows errors and answers whether the block went back: a heap whose checks as you go find it
// damaged refuses it) as it starts, before any error can be raised; until then no block is taken:
// `allocate` answers null and `release` keeps the block. The errors sit below the heap that
// raises them, so they reach it only through this registration.
struct error_heap {
    void* (*allocate)(std::size_t n);
    bool (*release)(void* block) noexcept;
};
void set_error_heap(error_heap heap) noexcept;

// A plain block of the error heap holding a copy of text, or null for null (and while no heap is
// registered); the allocation's errors go to the caller.
char* error_copy(const char* text);
// Gives a block of the error heap back; null is ignored.
void release_error_block(void* block) noexcept;

// error_text_buffer: the one process-wide heap block that holds the last formatted error text.
// `block` is null and `capacity` 0 until the first text; the block is never freed at exit. When
// the heap cannot give a block (it is the heap's own failure being reported), the text goes to a
// static fallback buffer instead, so a heap failure can still be shown. `owned` is the heap block
// the buffer holds (null for none) and `owned_capacity` its size: the block `block` names, or,
// while the texts go to the fallback, the block the heap would not take back. A block the heap
// refuses (its checks as you go found it damaged) stays the buffer's: a text it holds is written
// into it, a longer one into the fallback, and the block is offered back at the next text that
// asks for another size. So the buffer neither leaks a block nor changes a heap that refuses it.
class error_text_buffer_t {
  public:
    char* block = nullptr;
    std::int16_t capacity = 0;
    char* owned = nullptr;
    std::int16_t owned_capacity = 0;

    // Makes room for a text of at most n - 1 characters; n is computed by the caller as an upper
    // bound (see each `text`). Grows to every larger need; shrinks when more than 100 bytes too
    // big.
    void reserve(std::int32_t n);
    // Ends the program through `fatal_abort` when a formatted text of len characters did not fit.
    void check_length(std::int32_t len) const;
    // reserve, format with printf conversions (at most capacity bytes), check_length; answers
    // block.
    [[gnu::format(printf, 3, 4)]] const char* format(std::int32_t n, const char* fmt, ...);
    // As `format`, for a format text from a message table whose conversions were checked against
    // the argument list this call passes.
    const char* format_checked(std::int32_t n, const char* fmt, ...);

  private:
    const char* vformat(std::int32_t n, const char* fmt, std::va_list args);
};

extern error_text_buffer_t error_text_buffer;

// Prints the fatal abort line for the module and line, flushes and aborts the process.
[[noreturn]] void fatal_abort(const char* file, std::int16_t line) noexcept;

// The name shown for codes that have no name of their own: "unknown error" or its translation.
const char* unknown_error_text();

} // namespace zo
