// json_writer: JSON written value by value into a sink, in one of two layouts: a line (no blanks,
// as heaptest writes a dump) or a document (one member or element a line, indented by two
// blanks, as lngcheck writes its findings).
//
// Texts are escaped as JSON requires: the quote, the backslash and every byte below 20h (line
// feed, carriage return and tab by their letters, the others as \u00XX). What a text's other
// bytes are, `json_bytes` says:
// - cp437: characters of the PC; a byte of 80h or more is the Unicode character that code page
//   437 gives it.
// - cp437_pictures: the PC's bytes as its screen shows them: every control byte but line feed and
//   tab, and 7Fh, is the picture code page 437 gives it, and '<' is escaped, so that the text can
//   stand inside an HTML script element (no "</script>" ends it).
// - host: the host's own bytes (a path), meant as UTF-8. A byte that is not part of a valid UTF-8
//   sequence becomes the private-use character U+EF00 + byte (U+EF80-U+EFFF). A sequence that
//   is valid but encodes one of those characters itself has each of its bytes escaped so, which
//   keeps the mapping one to one: every U+EF80-U+EFFF in the text stands for one byte 80h-FFh.
// `json_charset` says how a character beyond ASCII goes out: as a \u escape (a UTF-16 surrogate
// pair above FFFFh), so the text is ASCII; or as its UTF-8 bytes. The mapped bytes of a host
// text are \u escapes in both.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace zo {

enum class json_bytes { cp437, cp437_pictures, host };
enum class json_charset { ascii, utf8 };
enum class json_layout { line, document };

// Printable ASCII (and 7Fh) that a JSON text holds as it is.
constexpr bool json_plain(unsigned char byte) noexcept {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// What a text of the given kind holds as it is: for pictures, 7Fh and '<' are escaped too.
constexpr bool json_plain(unsigned char byte, json_bytes kind) noexcept {
    return json_plain(byte) &&
           (kind != json_bytes::cp437_pictures || (byte != 0x7F && byte != '<'));
}

// json_escape: what a byte that is not plain, and the bytes of its sequence, become.
// `text` holds `length` characters; `consumed` (at least 1) bytes of the input are done.
struct json_escape {
    char text[24];
    std::uint8_t length;
    std::uint8_t consumed;
    std::string_view view() const { return {text, length}; }
};

// The escape of the character that starts at bytes[at], which is not plain.
json_escape escape_json_at(std::string_view bytes, std::size_t at, json_bytes kind,
                           json_charset charset) noexcept;

// string_sink: a JSON text built in a std::string, with the pieces a json_writer puts.
struct string_sink {
    std::string text;

    void put(char c) { text += c; }
    void put(std::string_view s) { text += s; }
    template <std::integral T> void put_number(T value) {
        char digits[24];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    void end() { text += '\n'; } // the document's last line end
};

// json_writer: fields in this order.
// - `out_`: the sink: put(char), put(string_view), put_number, and for `decimal` put_decimal.
// - `comma_due_`: a value or member stands at the current level, so the next one needs a comma;
//   cleared by an opening bracket, a key and the end.
// - `after_key_` and `depth_` (document only): a key was just written, so its value stays on its
//   line; the number of open brackets, for the indentation.
// The caller writes a well-formed value: keys only inside an object, each key followed by one
// value, every bracket closed before `end`.
template <class Sink, json_layout Layout, json_charset Charset> class json_writer {
  public:
    json_writer& begin_object() { return open('{'); }
    json_writer& end_object() { return close('}'); }
    json_writer& begin_array() { return open('['); }
    json_writer& end_array() { return close(']'); }
    // A member's name: written as it is, so it must need no escaping.
    json_writer& key(std::string_view name) {
        separate();
        out_.put('"');
        out_.put(name);
        out_.put(Layout == json_layout::line ? std::string_view("\":") : "\": ");
        comma_due_ = false;
        after_key_ = Layout == json_layout::document;
        return *this;
    }
    template <std::integral T> json_writer& number(T value) {
        separate();
        out_.put_number(value);
        return value_written();
    }
    // A fixed-point number with `places` digits after the point; its magnitude is below 10^15.
    json_writer& decimal(double value, int places) {
        separate();
        out_.put_decimal(value, places);
        return value_written();
    }
    json_writer& text(std::string_view value, json_bytes kind = json_bytes::cp437);
    json_writer& text(const char* value) { // null writes null
        return value == nullptr ? null() : text(std::string_view(value));
    }
    json_writer& boolean(bool value) {
        separate();
        out_.put(value ? std::string_view("true") : "false");
        return value_written();
    }
    json_writer& null() {
        separate();
        out_.put(std::string_view("null"));
        return value_written();
    }
    // The caller's own JSON text, written as it stands after the comma due here: it must keep the
    // value well-formed and end where a value may follow (after a key or an opening bracket).
    json_writer& fragment(std::string_view json) {
        separate();
        out_.put(json);
        comma_due_ = false;
        return *this;
    }
    // Ends the value: the sink's own end (a console_line hands its line to the console).
    void end() {
        out_.end();
        comma_due_ = false;
    }
    const Sink& sink() const { return out_; }
    Sink& sink() { return out_; }

  private:
    // A line puts the comma due; a document also starts each value in a container on a line of
    // its own, except the value after a key.
    void separate() {
        if constexpr (Layout == json_layout::line) {
            if (comma_due_) {
                out_.put(',');
            }
        } else {
            if (after_key_) {
                after_key_ = false;
                return;
            }
            if (comma_due_) {
                out_.put(',');
            }
            if (depth_ > 0) {
                new_line(depth_);
            }
        }
    }
    json_writer& value_written() {
        comma_due_ = true;
        return *this;
    }
    void new_line(int depth) {
        out_.put('\n');
        for (int i = 0; i < depth; ++i) {
            out_.put(std::string_view("  "));
        }
    }
    json_writer& open(char bracket) {
        separate();
        out_.put(bracket);
        comma_due_ = false;
        ++depth_;
        return *this;
    }
    // In a document a container that holds something closes on a line of its own; an empty one
    // stays {} or [].
    json_writer& close(char bracket) {
        --depth_;
        if constexpr (Layout == json_layout::document) {
            if (comma_due_) {
                new_line(depth_);
            }
        }
        out_.put(bracket);
        return value_written();
    }

    Sink out_;
    bool comma_due_ = false;
    bool after_key_ = false;
    int depth_ = 0;
};

// Runs of plain bytes are copied whole; only the bytes between them are looked at one by one.
template <class Sink, json_layout Layout, json_charset Charset>
json_writer<Sink, Layout, Charset>& json_writer<Sink, Layout, Charset>::text(std::string_view value,
                                                                             json_bytes kind) {
    separate();
    out_.put('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size();) {
        if (json_plain(static_cast<unsigned char>(value[i]), kind)) {
            ++i;
            continue;
        }
        out_.put(value.substr(run, i - run));
        const json_escape escape = escape_json_at(value, i, kind, Charset);
        out_.put(escape.view());
        i += escape.consumed;
        run = i;
    }
    out_.put(value.substr(run));
    out_.put('"');
    return value_written();
}

} // namespace zo
