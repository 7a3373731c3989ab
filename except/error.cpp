#include "except/error.hpp"

#include "except/except_sites.hpp"
#include "except/message_tables.hpp"
#include "except/messages.hpp"
#include "machine/console.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zo {

namespace {

constexpr std::int32_t shrink_margin = 100;

// Where a text goes when the heap cannot give the shared buffer a block: the failure being
// reported is usually the heap's own. It holds the largest capacity a reservation can ask for.
constexpr std::int16_t largest_capacity = 0x7FFF;
char fallback_block[largest_capacity];

message_table<1> fatal_abort_format("fatal_abort", message_kind::formats,
                                    {"\nfatal error! [%s(%d)]\n"});

// "unknown error" is looked up under its own current text.
constexpr const char* unknown_error_name = "unknown error";
const char* unknown_error = unknown_error_name;
bool unknown_error_looked_up = false;

// Where what() puts a text with facts below it, or its last resort: texts with facts are short.
constexpr std::size_t what_room = 512;
char what_block[what_room];

// "module(line)", with " code N" when the class has codes.
const char* last_resort_what(const char* file, std::int16_t line, std::int32_t code) noexcept {
    const char* module = file != nullptr ? file : "";
    if (code == error::no_code) {
        std::snprintf(what_block, what_room, "%s(%d)", module, int{line});
    } else {
        std::snprintf(what_block, what_room, "%s(%d) code %ld", module, int{line}, long{code});
    }
    return what_block;
}

void* no_block(std::size_t) {
    return nullptr;
}
bool keep_block(void*) noexcept {
    return false;
}
error_heap heap{no_block, keep_block};

} // namespace

// The tables of this module, for the message catalogue (qualified: a name of the initialiser
// would otherwise mean the catalogue's own).
const message_table<1>& message_tables::fatal_abort = zo::fatal_abort_format;
const char* const message_tables::unknown_error_name = zo::unknown_error_name;
const char* const& message_tables::unknown_error = zo::unknown_error;

void set_error_heap(error_heap registered) noexcept {
    heap = registered;
}

char* error_copy(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(heap.allocate(bytes));
    if (copy != nullptr) {
        std::memcpy(copy, text, bytes);
    }
    return copy;
}

void release_error_block(void* block) noexcept {
    if (block != nullptr) {
        (void)heap.release(block);
    }
}

error_text_buffer_t error_text_buffer;

void error_text_buffer_t::reserve(std::int32_t n) {
    if (n <= capacity && n + shrink_margin >= capacity) {
        return;
    }
    const auto wanted = static_cast<std::int16_t>(n > largest_capacity ? largest_capacity : n);
    if (owned != nullptr && !heap.release(owned)) {
        // Refused: the block stays the buffer's, for any text it holds.
        const bool holds = n <= owned_capacity;
        block = holds ? owned : fallback_block;
        capacity = holds ? owned_capacity : wanted;
        return;
    }
    owned = nullptr;
    owned_capacity = 0;
    try {
        owned = static_cast<char*>(heap.allocate(static_cast<std::size_t>(wanted)));
    } catch (const error&) {
        owned = nullptr;
    }
    owned_capacity = owned != nullptr ? wanted : 0;
    block = owned != nullptr ? owned : fallback_block;
    capacity = wanted;
}

void error_text_buffer_t::check_length(std::int32_t len) const {
    if (len < 0 || len >= capacity) {
        fatal_abort(except_sites::text_too_long.module, except_sites::text_too_long.line);
    }
}

const char* error_text_buffer_t::vformat(std::int32_t n, const char* fmt, std::va_list args) {
    reserve(n);
    const int len =
        capacity > 0 ? std::vsnprintf(block, static_cast<std::size_t>(capacity), fmt, args) : -1;
    check_length(len);
    return block;
}

const char* error_text_buffer_t::format(std::int32_t n, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    const char* text = vformat(n, fmt, args);
    va_end(args);
    return text;
}

const char* error_text_buffer_t::format_checked(std::int32_t n, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    const char* text = vformat(n, fmt, args);
    va_end(args);
    return text;
}

const char* error::what() const noexcept {
    const char* shown = nullptr;
    try {
        shown = text();
    } catch (...) {
        shown = nullptr;
    }
    if (shown == nullptr) {
        return last_resort_what(file, line, shown_code());
    }
    char facts[what_room];
    if (facts_line(facts, sizeof facts) == 0) {
        return shown;
    }
    // The text, cut where it would leave no room, then the facts; the facts line is short.
    const std::size_t facts_length = std::strlen(facts);
    const std::size_t text_room = what_room - facts_length - 2;
    const std::size_t text_length = std::min(std::strlen(shown), text_room);
    std::memcpy(what_block, shown, text_length);
    what_block[text_length] = '\n';
    std::memcpy(what_block + text_length + 1, facts, facts_length + 1);
    return what_block;
}

std::size_t error::facts_line(char*, std::size_t) const noexcept {
    return 0;
}

std::int32_t error::shown_code() const noexcept {
    return no_code;
}

void fatal_abort(const char* file, std::int16_t line) noexcept {
    try {
        fatal_abort_format.localize();
    } catch (...) {
        // The default format serves when the lookup itself fails.
    }
    const char* fmt = fatal_abort_format[0];
    machine::console_printf(fmt, file, static_cast<int>(line));
    machine::abnormal_termination();
}

const char* unknown_error_text() {
    if (!unknown_error_looked_up) {
        const char* found = unknown_error;
        unknown_error_looked_up = localize_messages(unknown_error, &found, 1);
        if (unknown_error_looked_up && found != nullptr) {
            unknown_error = found;
        }
    }
    return unknown_error;
}

} // namespace zo
