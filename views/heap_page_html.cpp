// Writing the page of a run: the recorded run as one JSON text, put into the page's template.
//
// The JSON text goes inside the page's <script> element, so no '<' appears in it unescaped (no
// "</script>" can end the element early). Texts are the PC's bytes: each becomes the character
// that code page 437 shows for it, line feed and tab excepted, as the console shows them on a
// terminal that shows the PC's glyphs.
#include "views/heap_page.hpp"

#include "machine/cp437.hpp"
#include "views/heap_page_template.hpp"

#include <charconv>
#include <concepts>

namespace zo {

namespace {

constexpr std::string_view data_marker = "@HEAP_DATA@";
constexpr char hex_digits[] = "0123456789abcdef";

template <std::integral T> void put_number(std::string& out, T value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void put_unicode_escape(std::string& out, char32_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += hex_digits[(c >> shift) & 15];
    }
}

// Printable ASCII that needs no escape.
bool plain(unsigned char b) {
    return b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '<';
}

void put_escape(std::string& out, unsigned char b) {
    if (b == '"' || b == '\\') {
        out += '\\';
        out += static_cast<char>(b);
    } else if (b == '\n') {
        out += "\\n";
    } else if (b == '\t') {
        out += "\\t";
    } else {
        put_unicode_escape(out, b == '<' ? char32_t{'<'} : machine::cp437_code_point(b));
    }
}

// The text as a JSON string, its runs of plain bytes copied whole.
void put_text(std::string& out, std::string_view bytes) {
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!plain(b)) {
            out.append(bytes.substr(run, i - run));
            put_escape(out, b);
            run = i + 1;
        }
    }
    out.append(bytes.substr(run));
    out += '"';
}

void put_key(std::string& out, std::string_view name) {
    out += '"';
    out += name;
    out += "\":";
}

// A member of the run's table: one value per dump, in order.
template <class Value>
void put_column(std::string& out, std::string_view name, const std::vector<page_moment>& moments,
                Value value) {
    put_key(out, name);
    out += '[';
    for (std::size_t i = 0; i < moments.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        value(out, moments[i]);
    }
    out += ']';
}

// A column of one statistic, as --json names it.
template <class Field>
void put_statistic(std::string& out, std::string_view name, const std::vector<page_moment>& moments,
                   Field field) {
    out += ',';
    put_column(out, name, moments, [field](std::string& o, const page_moment& m) {
        put_number(o, m.statistics.*field);
    });
}

// The iteration count of the dumps that have one (the iterations' and the error snapshot), null
// for the start and the final dump, as --json gives them.
void put_iteration(std::string& out, const page_moment& m) {
    if (m.moment == dump_moment::iteration || m.moment == dump_moment::error) {
        put_number(out, m.iterations);
    } else {
        out += "null";
    }
}

void put_run(std::string& out, const std::vector<page_moment>& moments) {
    put_key(out, "run");
    out += '{';
    put_column(out, "dump", moments,
               [](std::string& o, const page_moment& m) { put_text(o, moment_name(m.moment)); });
    out += ',';
    put_column(out, "iteration", moments, put_iteration);
    put_statistic(out, "blocks_in_use", moments, &heap_statistics::blocks_in_use);
    put_statistic(out, "bytes_in_use", moments, &heap_statistics::bytes_in_use);
    put_statistic(out, "free_blocks", moments, &heap_statistics::free_blocks);
    put_statistic(out, "free_bytes", moments, &heap_statistics::free_bytes);
    put_statistic(out, "largest_free", moments, &heap_statistics::largest_free);
    put_statistic(out, "ring_nodes", moments, &heap_statistics::ring_nodes);
    put_statistic(out, "spare_nodes", moments, &heap_statistics::spare_nodes);
    put_statistic(out, "lowest_spare", moments, &heap_statistics::lowest_spare);
    out += '}';
}

void put_texts(std::string& out, const std::vector<page_texts>& texts) {
    put_key(out, "texts");
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        out += i > 0 ? ",{" : "{";
        put_key(out, "verdict");
        put_text(out, texts[i].verdict);
        out += ',';
        put_key(out, "comment");
        if (texts[i].comment) {
            put_text(out, *texts[i].comment);
        } else {
            out += "null";
        }
        out += ',';
        put_key(out, "tail");
        put_text(out, texts[i].tail);
        out += '}';
    }
    out += ']';
}

void put_dumps(std::string& out, const std::vector<const page_dump*>& dumps) {
    put_key(out, "dumps");
    out += '[';
    for (std::size_t i = 0; i < dumps.size(); ++i) {
        out += i > 0 ? ",{" : "{";
        put_key(out, "dump");
        put_number(out, dumps[i]->number);
        out += ',';
        put_key(out, "free_list");
        put_number(out, dumps[i]->free_list);
        out += ',';
        put_key(out, "rover");
        put_number(out, dumps[i]->rover);
        out += ',';
        put_key(out, "blocks");
        put_text(out, dumps[i]->blocks);
        out += '}';
    }
    out += ']';
}

} // namespace

std::string heap_page::data() {
    finish();
    std::string out;
    std::size_t room = 64 * (moments_.size() + texts_.size()) + 1024;
    for (const page_dump* dump : kept_dumps()) {
        room += dump->blocks.size() + dump->blocks.size() / 16 + 64;
    }
    out.reserve(room);
    out += '{';
    put_key(out, "region");
    out += '{';
    put_key(out, "start");
    put_number(out, region_start_);
    out += ',';
    put_key(out, "end");
    put_number(out, region_end_);
    out += ',';
    put_key(out, "used_end");
    put_number(out, used_end_);
    out += "},";
    put_key(out, "step");
    put_number(out, dumps_.step());
    out += ',';
    put_run(out, moments_);
    out += ',';
    put_texts(out, texts_);
    out += ',';
    put_dumps(out, kept_dumps());
    out += ',';
    put_key(out, "error");
    if (error_) {
        put_text(out, *error_);
    } else {
        out += "null";
    }
    out += '}';
    return out;
}

// The template holds the marker once, as its build checks.
std::string heap_page::html() {
    const std::string_view page = heap_page_template();
    const std::size_t at = page.find(data_marker);
    std::string out(page.substr(0, at));
    out += data();
    out += page.substr(at + data_marker.size());
    return out;
}

} // namespace zo
