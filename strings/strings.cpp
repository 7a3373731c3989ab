#include "strings/strings.hpp"

#include "except/error_classes.hpp"
#include "zoheap/global.hpp"

#include <cstddef>
#include <cstring>

namespace zo {

namespace {

bool address_is_odd(const char* p) {
    return reinterpret_cast<std::uintptr_t>(p) % 2 != 0;
}

// Two copies of c as one 16-bit store.
std::uint16_t pair_of(char c) {
    const char pair[2] = {c, c};
    std::uint16_t pattern;
    std::memcpy(&pattern, pair, sizeof pattern);
    return pattern;
}

// Answers the byte after the next delimiter, which becomes a NUL; null when the text ends first.
char* cut_at(char* p, char delimiter) {
    while (*p != delimiter) {
        if (*p == '\0') {
            return nullptr;
        }
        ++p;
    }
    *p = '\0';
    return p + 1;
}

} // namespace

// 1. One byte first when the destination starts at an odd address.
// 2. Two bytes per store while two or more remain.
// 3. One last byte for an odd remainder; then the NUL.
void str_fill(char* destination, char c, std::uint16_t n) {
    char* p = destination;
    std::uint16_t left = n;
    if (left > 0 && address_is_odd(p)) {
        *p++ = c;
        --left;
    }
    const std::uint16_t pattern = pair_of(c);
    for (; left >= 2; left = static_cast<std::uint16_t>(left - 2), p += 2) {
        std::memcpy(p, &pattern, sizeof pattern);
    }
    if (left == 1) {
        *p++ = c;
    }
    *p = '\0';
}

std::uint16_t char_upper(std::uint16_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint16_t>(c - 32) : c;
}

std::uint16_t char_lower(std::uint16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint16_t>(c + 32) : c;
}

void str_upper(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        *p = static_cast<char>(char_upper(static_cast<unsigned char>(*p)));
    }
}

void str_lower(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        *p = static_cast<char>(char_lower(static_cast<unsigned char>(*p)));
    }
}

// 1. No fields: nothing is written.
// 2. The first field starts the text.
// 3. Each further field starts after the next delimiter; at the text's end the rest are null.
// 4. The scan stops once every field is set.
void str_split(char** fields, std::uint16_t count, char* text, char delimiter) {
    if (count == 0) {
        return;
    }
    fields[0] = text;
    char* rest = text;
    for (std::uint16_t k = 1; k < count; ++k) {
        if (rest != nullptr) {
            rest = cut_at(rest, delimiter);
        }
        fields[k] = rest;
    }
}

void str_copy_limited(char* destination, const char* source, std::uint16_t limit) {
    check_string_limit(source, limit);
    std::memcpy(destination, source, std::strlen(source) + 1);
}

// The destination alone must be within the limit; the source then gets what is left of it.
void str_append_limited(char* destination, const char* source, std::uint16_t limit) {
    check_string_limit(destination, limit);
    const std::size_t used = std::strlen(destination);
    str_copy_limited(destination + used, source, static_cast<std::uint16_t>(limit - used));
}

char* str_duplicate(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t bytes = std::strlen(text) + 1;
    char* copy = static_cast<char*>(allocate_plain(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

} // namespace zo
