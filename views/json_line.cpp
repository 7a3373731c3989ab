/*
 * Writes JSON piece by piece into out_, in the order of the calls. Text bytes that plain accepts
 * are copied; put_escape spells the others in ASCII. The calls share comma_due_, set after a
 * complete value and cleared by an opening bracket or the line's end. Brackets are not matched
 * here, so callers must pair open and close.
 */
#include "views/json_line.hpp"

#include "machine/cp437.hpp"

#include <cstdint>

namespace zo {

namespace {

// Printable ASCII that needs no escape.
bool plain(unsigned char byte) noexcept {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

constexpr char hex_digits[] = "0123456789abcdef";

} // namespace

// A code point above FFFFh is written as its UTF-16 surrogate pair, as JSON spells it.
void json_line::put_escape(unsigned char byte) {
    switch (byte) {
    case '"':
        return out_.put("\\\"");
    case '\\':
        return out_.put("\\\\");
    case '\n':
        return out_.put("\\n");
    case '\r':
        return out_.put("\\r");
    case '\t':
        return out_.put("\\t");
    default:
        break;
    }
    const char32_t c = byte < 0x80 ? byte : machine::cp437_code_point(byte);
    const auto unit = [this](std::uint32_t u) {
        const char escape[] = {'\\',
                               'u',
                               hex_digits[(u >> 12) & 15],
                               hex_digits[(u >> 8) & 15],
                               hex_digits[(u >> 4) & 15],
                               hex_digits[u & 15]};
        out_.put(std::string_view(escape, sizeof escape));
    };
    if (c > 0xFFFF) {
        // For example, U+1F600 leaves F600h, whose upper bits give D83Dh and lower ten DE00h.
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        unit(c);
    }
}

json_line& json_line::open(char bracket) {
    separate();
    out_.put(bracket);
    // The first value after a bracket takes no comma.
    comma_due_ = false;
    return *this;
}

json_line& json_line::close(char bracket) {
    out_.put(bracket);
    comma_due_ = true;
    return *this;
}

json_line& json_line::decimal(double value, int places) {
    separate();
    out_.put_decimal(value, places);
    comma_due_ = true;
    return *this;
}

// Runs of plain bytes are copied whole; only the bytes between them are looked at one by one.
json_line& json_line::text(std::string_view value) {
    separate();
    out_.put('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (!plain(byte)) {
            // For a"b this puts a, then the escape, and run moves to b; adjacent escapes put an
            // empty piece.
            out_.put(value.substr(run, i - run));
            put_escape(byte);
            run = i + 1;
        }
    }
    out_.put(value.substr(run));
    out_.put('"');
    comma_due_ = true;
    return *this;
}

json_line& json_line::text(const char* value) {
    // The null test comes first because string_view would read through the pointer to find its
    // length.
    return value == nullptr ? null() : text(std::string_view(value));
}

json_line& json_line::null() {
    separate();
    out_.put("null");
    comma_due_ = true;
    return *this;
}

void json_line::end() {
    out_.end();
    comma_due_ = false;
}

} // namespace zo
