#include "otherlib/scanner.hpp"

#include "zoheap/global.hpp"

#include <array>
#include <cstring>

namespace zo {

namespace {

char escaped(char letter) {
    switch (letter) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return letter;
    }
}

// Characters of the result of a span that does not end in a backslash: a backslash and the
// character after it count as one. Most spans hold none, found by one search.
std::uint32_t unescaped_count(const char* first, const char* end) {
    const auto length = static_cast<std::size_t>(end - first);
    const char* p = static_cast<const char*>(std::memchr(first, '\\', length));
    if (p == nullptr) {
        return static_cast<std::uint32_t>(length);
    }
    auto count = static_cast<std::uint32_t>(p - first);
    for (; p < end; p += *p == '\\' ? 2 : 1) {
        ++count;
    }
    return count;
}

} // namespace

char* text_scanner::alloc_text(std::uint32_t n) {
    return static_cast<char*>(allocate_plain(n));
}

void text_scanner::raise(std::int8_t code) {
    throw code;
}

void text_scanner::raise_unclosed(const char* at, bool quote) {
    cursor = at;
    raise(quote ? NoClosingQuote : NoClosingDelimiter);
}

// 1. Refuse a span that ends in a backslash.
// 2. Count the characters of the result.
// 3. Ask alloc_text for them and the NUL.
// 4. Copy the span as it stands when nothing is escaped, else translate its escapes.
char* text_scanner::make_text(const char* first, const char* last) {
    if (*last == '\\') {
        raise(EndsInBackslash);
    }
    const char* const end = last + 1;
    const std::uint32_t count = unescaped_count(first, end);
    char* text = alloc_text(count + 1);
    if (count == static_cast<std::uint32_t>(end - first)) {
        std::memcpy(text, first, count);
    } else {
        unescape(text, first, count);
    }
    text[count] = '\0';
    return text;
}

// make_text for a span known to hold no backslash: its characters are the text's.
char* text_scanner::copy_text(const char* first, const char* end) {
    const auto count = static_cast<std::uint32_t>(end - first);
    char* text = alloc_text(count + 1);
    std::memcpy(text, first, count);
    text[count] = '\0';
    return text;
}

void text_scanner::unescape(char* destination, const char* source, std::uint32_t n) {
    for (; n > 0; --n) {
        char c = *source++;
        if (c == '\\') {
            c = escaped(*source++);
        }
        *destination++ = c;
    }
}

char* text_scanner::read_identifier(bool skip) {
    const char* const start = cursor;
    check_break();
    const char* end = start;
    while (is_ident_char(*end)) {
        ++end;
    }
    if (end == start) {
        raise(IdentifierExpected);
    }
    cursor = end;
    return skip ? nullptr : copy_text(start, end);
}

char* text_scanner::read_rest_of_line(bool skip) {
    skip_blanks();
    const char* const start = cursor;
    const char* end = start;
    while (!is_line_end_or_nul(*end)) {
        ++end;
    }
    cursor = end;
    if (skip) {
        return nullptr;
    }
    while (end > start && is_blank(end[-1])) {
        --end;
    }
    // An empty rest looks at nothing before it: the line may start the text.
    return end == start ? copy_text(start, end) : make_text(start, end - 1);
}

} // namespace zo
