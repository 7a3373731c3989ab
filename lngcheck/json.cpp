/*
 * Builds JSON text by appending to one string. Keys and values first pass through before_value,
 * which places comma, line break and indent from a stack with one flag per open container. A key
 * sets a further flag that keeps its value on the same line. Opening pushes onto the stack and
 * closing pops it, so the calls must pair.
 */
#include "lngcheck/json.hpp"

#include "machine/cp437.hpp"

namespace zo::lngcheck {

namespace {

std::string control_escape(unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
    }
}

} // namespace

std::string json_string(std::string_view bytes, json_bytes kind) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            out += control_escape(c);
        } else if (c < 0x80 || kind == json_bytes::host) {
            out += ch;
        } else {
            out += machine::cp437_glyph(c);
        }
    }
    return out + '"';
}

// A value inside a container goes on a line of its own, after a comma unless it is the first.
void json_writer::before_value() {
    // The key has already placed the comma and indent for this member.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // The outermost value stands in no container, so nothing goes before it.
    if (empty_.empty()) {
        return;
    }
    if (!empty_.back()) {
        out_ += ',';
    }
    empty_.back() = false;
    out_ += '\n';
    out_.append(2 * empty_.size(), ' ');
}

void json_writer::open(char bracket) {
    before_value();
    out_ += bracket;
    empty_.push_back(true);
}

// An empty container stays on one line: {} or [].
void json_writer::close(char bracket) {
    // Read before the pop, which then gives the bracket the outer indent: a filled container at
    // depth 2 closes after two blanks. With no container open, back() would be undefined.
    const bool was_empty = empty_.back();
    empty_.pop_back();
    if (!was_empty) {
        out_ += '\n';
        out_.append(2 * empty_.size(), ' ');
    }
    out_ += bracket;
}

void json_writer::begin_object() {
    open('{');
}

void json_writer::end_object() {
    close('}');
}

void json_writer::begin_array() {
    open('[');
}

void json_writer::end_array() {
    close(']');
}

void json_writer::key(std::string_view name) {
    before_value();
    out_ += '"';
    out_ += name;
    out_ += "\": ";
    after_key_ = true;
}

void json_writer::string(std::string_view bytes, json_bytes kind) {
    before_value();
    out_ += json_string(bytes, kind);
}

void json_writer::number(std::int64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void json_writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void json_writer::null() {
    before_value();
    out_ += "null";
}

} // namespace zo::lngcheck
