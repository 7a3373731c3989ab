// Bytes -> the JSON writer's texts, of every kind of bytes and in both character sets, and the page
// of --html with the bytes as its error report. Each text is one well-formed JSON string whose
// characters are those its kind says the bytes stand for; a host text gives its bytes back one to
// one; the ASCII character set writes ASCII alone; a text of pictures holds no '<' and no control
// byte, so it cannot end the page's script element. The page is its template with the run's JSON
// at the marker, and that JSON is printable ASCII without a '<' that carries the report.
#include "fuzz/fuzz_support.hpp"
#include "machine/cp437.hpp"
#include "strings/json_writer.hpp"
#include "strings/utf8.hpp"
#include "views/heap_page.hpp"
#include "views/heap_page_template.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using zo::json_bytes;
using zo::json_charset;
using zo::fuzz::require;

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The \uXXXX unit at json[at] (just after its backslash's 'u'), or none.
std::optional<char32_t> unit_at(std::string_view json, std::size_t at) {
    if (at + 4 > json.size()) {
        return std::nullopt;
    }
    char32_t unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hex_value(json[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return unit;
}

// The characters of the JSON string at json[at], read strictly (RFC 8259: no raw control byte,
// surrogates only in pairs, UTF-8 only where valid); `at` ends after its closing quote.
std::optional<std::u32string> json_string(std::string_view json, std::size_t& at) {
    constexpr std::string_view letters = "\"\\/bfnrt";
    constexpr char32_t letter_values[] = {'"', '\\', '/', '\b', '\f', '\n', '\r', '\t'};
    if (at >= json.size() || json[at] != '"') {
        return std::nullopt;
    }
    std::u32string text;
    for (++at; at < json.size();) {
        const auto c = static_cast<unsigned char>(json[at]);
        if (c == '"') {
            ++at;
            return text;
        }
        if (c < 0x20) {
            return std::nullopt;
        }
        if (c != '\\') {
            const zo::utf8_char u = zo::decode_utf8(json, at);
            if (u.length == 0) {
                return std::nullopt;
            }
            text += u.c;
            at += u.length;
            continue;
        }
        if (at + 1 >= json.size()) {
            return std::nullopt;
        }
        if (const std::size_t l = letters.find(json[at + 1]); l != std::string_view::npos) {
            text += letter_values[l];
            at += 2;
            continue;
        }
        const std::optional<char32_t> unit =
            json[at + 1] == 'u' ? unit_at(json, at + 2) : std::nullopt;
        if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) {
            return std::nullopt;
        }
        at += 6;
        if (*unit < 0xD800 || *unit > 0xDBFF) {
            text += *unit;
            continue;
        }
        const std::optional<char32_t> low =
            at + 1 < json.size() && json[at] == '\\' && json[at + 1] == 'u' ? unit_at(json, at + 2)
                                                                            : std::nullopt;
        if (!low || *low < 0xDC00 || *low > 0xDFFF) {
            return std::nullopt;
        }
        text += 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
        at += 6;
    }
    return std::nullopt;
}

// What the bytes stand for, as each kind of text says.
std::u32string characters_of(std::string_view bytes, json_bytes kind) {
    std::u32string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (kind == json_bytes::cp437_pictures) {
            const bool as_is = b == '\n' || b == '\t' || (b >= 0x20 && b < 0x7F);
            text += as_is ? char32_t{b} : zo::machine::cp437_code_point(b);
        } else if (kind == json_bytes::cp437) {
            text += b < 0x80 ? char32_t{b} : zo::machine::cp437_code_point(b);
        } else if (const zo::utf8_char u = zo::decode_utf8(bytes, i);
                   u.length != 0 && (u.c < 0xEF80 || u.c > 0xEFFF)) {
            text += u.c;
            i += u.length;
            continue;
        } else {
            text += 0xEF00 + char32_t{b};
        }
        ++i;
    }
    return text;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A host text's characters read back to bytes: U+EF80-U+EFFF one byte each, the rest as UTF-8.
std::string host_bytes_of(const std::u32string& text) {
    std::string bytes;
    for (const char32_t c : text) {
        if (c >= 0xEF80 && c <= 0xEFFF) {
            bytes += static_cast<char>(c - 0xEF00);
        } else {
            append_utf8(bytes, c);
        }
    }
    return bytes;
}

bool printable_ascii(unsigned char c) {
    return c >= 0x20 && c < 0x7F;
}

template <json_charset Charset> void check_text(std::string_view bytes, json_bytes kind) {
    zo::json_writer<zo::string_sink, zo::json_layout::line, Charset> json;
    json.text(bytes, kind);
    const std::string& written = json.sink().text;
    std::size_t at = 0;
    const std::optional<std::u32string> text = json_string(written, at);
    require(text && at == written.size());
    require(*text == characters_of(bytes, kind));
    if (kind == json_bytes::host) {
        require(host_bytes_of(*text) == bytes);
    }
    for (const char ch : written) {
        const auto c = static_cast<unsigned char>(ch);
        require(Charset == json_charset::utf8 || c < 0x80);
        require(kind != json_bytes::cp437_pictures || (c >= 0x20 && c != 0x7F && c != '<'));
    }
}

// The page: the template (its pieces in order) up to its marker, the JSON, the rest of it.
void check_page(std::string_view report) {
    zo::heap_page page({});
    page.record_error(report);
    const std::string html = page.html();
    std::string frame;
    for (const std::string_view piece : zo::heap_page_template()) {
        frame += piece;
    }
    const std::size_t marker = frame.find("@HEAP_DATA@");
    const std::string_view after = std::string_view(frame).substr(marker + 11);
    require(html.size() >= frame.size() - 11);
    require(std::string_view(html).substr(0, marker) == std::string_view(frame).substr(0, marker));
    require(std::string_view(html).substr(html.size() - after.size()) == after);
    const std::string_view data =
        std::string_view(html).substr(marker, html.size() - marker - after.size());
    for (const char c : data) {
        require(printable_ascii(static_cast<unsigned char>(c)) && c != '<');
    }
    const std::u32string expected = characters_of(report, json_bytes::cp437_pictures);
    bool carried = false;
    for (std::size_t key = data.find("\"report\":"); key != std::string_view::npos && !carried;
         key = data.find("\"report\":", key + 1)) {
        std::size_t at = key + 9;
        carried = json_string(data, at) == expected;
    }
    require(carried);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const json_bytes kind :
         {json_bytes::cp437, json_bytes::cp437_pictures, json_bytes::host}) {
        check_text<json_charset::ascii>(bytes, kind);
        check_text<json_charset::utf8>(bytes, kind);
    }
    check_page(bytes);
    return 0;
}
