// Writing the page of a run: the recorded run as one JSON text, put into the page's template.
//
// The JSON text goes inside the page's <script> element, so no '<' appears in it unescaped (no
// "</script>" can end the element early). The heap's texts are the PC's bytes: each becomes the
// character that code page 437 shows for it, line feed and tab excepted, as the console shows them
// on a terminal that shows the PC's glyphs (json_bytes::cp437_pictures); the run's record is the
// host's text (json_bytes::host), its '<' escaped at the end.
//
// A kept dump's blocks are one text, a record per ring node in address order (by start, then
// node), ';' between them: the kind ('t' a test block, 'o' one of the program's own, 'f' free),
// then, ',' between them, the node, its size and serial in decimal and the index of its texts in
// the page's table; then only what the order does not give, each a letter and its value: 'a' and
// the start in hexadecimal when the block does not start where the one before it ends (the
// region's start, for the first), 'n' and 'p' and the next and prev node when they are not the
// records after and before it, round the ring. A sound heap's records are their first four
// fields, a damaged one's say where it departs; the page writes each dump line out again.
#include "views/heap_page.hpp"

#include "strings/json_writer.hpp"
#include "views/heap_page_template.hpp"

#include <algorithm>
#include <charconv>

namespace zo {

namespace {

constexpr std::string_view data_marker = "@HEAP_DATA@";
// The comments whose bytes in use the page plots over the run: the few largest.
constexpr std::size_t plotted_comments = 6;

using page_json = json_writer<string_sink, json_layout::line, json_charset::ascii>;

constexpr char kind_letters[] = {'f', 't', 'o', 'u'};

void put_text(page_json& json, std::string_view bytes) {
    json.text(bytes, json_bytes::cp437_pictures);
}

void put_host_text(page_json& json, std::string_view bytes) {
    json.text(bytes, json_bytes::host);
}

void put_optional_text(page_json& json, const std::optional<std::string>& text) {
    if (text) {
        put_text(json, *text);
    } else {
        json.null();
    }
}

void put_run(page_json& json, const std::optional<page_run>& run) {
    json.key("run");
    if (!run) {
        json.null();
        return;
    }
    json.begin_object();
    put_host_text(json.key("program"), run->program);
    put_host_text(json.key("version"), run->version);
    json.key("settings").begin_array();
    for (const auto& [name, value] : run->settings) {
        json.begin_array();
        put_host_text(json, name);
        put_host_text(json, value);
        json.end_array();
    }
    json.end_array();
    json.key("arguments").begin_array();
    for (const std::string& argument : run->arguments) {
        put_host_text(json, argument);
    }
    json.end_array();
    json.end_object();
}

// A bucketed series as four arrays of its buckets' values.
void put_buckets(page_json& json, const std::vector<bucket_value>& buckets) {
    constexpr std::pair<const char*, std::uint32_t bucket_value::*> parts[] = {
        {"first", &bucket_value::first},
        {"last", &bucket_value::last},
        {"least", &bucket_value::least},
        {"most", &bucket_value::most},
    };
    json.begin_object();
    for (const auto& [name, field] : parts) {
        json.key(name).begin_array();
        for (const bucket_value& b : buckets) {
            json.number(b.*field);
        }
        json.end_array();
    }
    json.end_object();
}

std::uint32_t peak(const std::vector<bucket_value>& buckets) {
    std::uint32_t most = 0;
    for (const bucket_value& b : buckets) {
        most = std::max(most, b.most);
    }
    return most;
}

// The comments whose bytes in use rose highest, largest first, and the blocks of the comments past
// those the statistics tell apart.
void put_comment_series(page_json& json, const run_statistics& s) {
    std::vector<const comment_series*> order;
    for (const comment_series& c : s.comments()) {
        order.push_back(&c);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return peak(a->bytes) > peak(b->bytes); });
    order.resize(std::min(order.size(), plotted_comments));
    json.key("comments").begin_array();
    for (const comment_series* c : order) {
        json.begin_object();
        put_optional_text(json.key("comment"), c->comment);
        json.key("bytes");
        put_buckets(json, c->bytes);
        json.end_object();
    }
    json.end_array();
    json.key("other_comments");
    if (peak(s.other_comments()) == 0) {
        json.null();
    } else {
        put_buckets(json, s.other_comments());
    }
}

void put_statistics(page_json& json, const run_statistics& s) {
    json.key("statistics").begin_object();
    json.key("width").number(s.width());
    json.key("at").begin_array();
    for (const std::uint64_t at : s.at()) {
        json.number(at);
    }
    json.end_array();
    json.key("series").begin_object();
    for (std::size_t i = 0; i < run_series_count; ++i) {
        const auto series = static_cast<run_series>(i);
        json.key(series_name(series));
        put_buckets(json, s.series(series));
    }
    json.end_object();
    put_comment_series(json, s);
    json.end_object();
}

// The comments of the node lines, each once, in the order of their bytes (as --summary orders
// them); then each line's texts, its comment as an index into them (null for none).
void put_texts(page_json& json, const std::vector<page_texts>& texts) {
    std::vector<std::string_view> comments;
    for (const page_texts& t : texts) {
        if (t.comment) {
            comments.push_back(*t.comment);
        }
    }
    std::sort(comments.begin(), comments.end());
    comments.erase(std::unique(comments.begin(), comments.end()), comments.end());
    json.key("comments").begin_array();
    for (const std::string_view comment : comments) {
        put_text(json, comment);
    }
    json.end_array();
    json.key("texts").begin_array();
    for (const page_texts& t : texts) {
        json.begin_object();
        put_text(json.key("verdict"), t.verdict);
        if (t.comment) {
            const auto at = std::lower_bound(comments.begin(), comments.end(), *t.comment);
            json.key("comment").number(at - comments.begin());
        } else {
            json.key("comment").null();
        }
        json.end_object();
    }
    json.end_array();
}

template <class T> void append_number(std::string& out, T value, int base = 10) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value, base).ptr);
}

template <class T> void append_field(std::string& out, char letter, T value, int base = 10) {
    out += ',';
    out += letter;
    append_number(out, value, base);
}

std::string block_records(const std::vector<page_block>& blocks, std::uint32_t region_start) {
    std::vector<const page_block*> order;
    order.reserve(blocks.size());
    for (const page_block& b : blocks) {
        order.push_back(&b);
    }
    std::sort(order.begin(), order.end(), [](const page_block* a, const page_block* b) {
        return a->start != b->start ? a->start < b->start : a->node < b->node;
    });
    std::string out;
    out.reserve(blocks.size() * 20);
    std::uint64_t end = region_start;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const page_block& b = *order[i];
        if (i != 0) {
            out += ';';
        }
        out += kind_letters[static_cast<std::size_t>(b.kind)];
        append_number(out, b.node);
        out += ',';
        append_number(out, b.size);
        out += ',';
        append_number(out, b.serial);
        out += ',';
        append_number(out, b.texts);
        if (b.start != end) {
            append_field(out, 'a', b.start, 16);
        }
        if (b.next != order[(i + 1) % order.size()]->node) {
            append_field(out, 'n', b.next);
        }
        if (b.prev != order[(i + order.size() - 1) % order.size()]->node) {
            append_field(out, 'p', b.prev);
        }
        end = std::uint64_t{b.start} + b.size;
    }
    return out;
}

void put_dump_statistics(page_json& json, const page_dump& d) {
    const series_values values = values_of(d.statistics, d.damaged);
    json.key("statistics").begin_object();
    for (std::size_t i = 0; i < run_series_count; ++i) {
        json.key(series_name(static_cast<run_series>(i))).number(values[i]);
    }
    json.end_object();
}

void put_kept(page_json& json, const std::vector<const page_dump*>& dumps,
              std::uint32_t region_start) {
    json.key("kept").begin_array();
    for (const page_dump* d : dumps) {
        json.begin_object();
        json.key("dump").number(d->number);
        put_text(json.key("moment"), moment_name(d->moment));
        json.key("at").number(d->at);
        if (d->label.empty()) {
            json.key("label").null();
        } else {
            put_text(json.key("label"), d->label);
        }
        json.key("free_list").number(d->free_list);
        json.key("rover").number(d->rover);
        put_dump_statistics(json, *d);
        put_text(json.key("blocks"), block_records(d->blocks, region_start));
        json.end_object();
    }
    json.end_array();
}

void put_damage(page_json& json, const damage_log& damage) {
    json.key("damage").begin_array();
    for (const page_damage& d : damage.damages()) {
        json.begin_object();
        json.key("node").number(d.node);
        put_text(json.key("verdict"), d.verdict);
        json.key("dump").number(d.dump);
        json.key("at").number(d.at);
        json.end_object();
    }
    json.end_array();
    json.key("damage_unlisted").boolean(damage.unlisted());
}

void put_block_facts(page_json& json, const block_facts& b) {
    json.key("node").number(b.node);
    json.key("start").number(b.start);
    json.key("size").number(b.size);
    json.key("serial").number(b.serial);
    if (b.comment != nullptr) {
        put_text(json.key("comment"), b.comment);
    } else {
        json.key("comment").null();
    }
}

void put_fact(page_json& json, const page_fact& f) {
    json.begin_object();
    put_text(json.key("role"), f.role);
    if (f.address) {
        json.key("address").number(*f.address);
    }
    if (f.header) {
        json.key("header").number(*f.header);
    }
    if (f.block) {
        put_block_facts(json, *f.block);
    } else if (f.node >= 0) {
        json.key("node").number(f.node);
    }
    if (f.verdict != nullptr) {
        put_text(json.key("verdict"), f.verdict);
    }
    json.end_object();
}

void put_error(page_json& json, const std::optional<page_error>& error) {
    json.key("error");
    if (!error) {
        json.null();
        return;
    }
    json.begin_object();
    put_text(json.key("report"), error->report);
    if (error->dump) {
        json.key("dump").number(*error->dump);
    } else {
        json.key("dump").null();
    }
    json.key("facts").begin_array();
    for (const page_fact& f : error->facts) {
        put_fact(json, f);
    }
    json.end_array();
    json.end_object();
}

// Host texts may hold '<'; outside texts JSON has none, so every one is a text's.
void escape_angle_brackets(std::string& json) {
    if (json.find('<') == std::string::npos) {
        return;
    }
    std::string escaped;
    escaped.reserve(json.size() + 64);
    for (const char c : json) {
        if (c == '<') {
            escaped += "\\u003c";
        } else {
            escaped += c;
        }
    }
    json = std::move(escaped);
}

} // namespace

std::string heap_page::data() {
    finish();
    const std::vector<const page_dump*> kept = kept_dumps();
    page_json json;
    std::size_t room = 64 * 1024 + 240 * statistics_.at().size();
    for (const page_dump* dump : kept) {
        room += dump->blocks.size() * 32 + 256;
    }
    json.sink().text.reserve(room);
    json.begin_object();
    put_run(json, run_);
    put_text(json.key("axis"), axis_);
    put_text(json.key("colouring"),
             colouring_ == page_colouring::kinds ? std::string_view("kinds") : "comments");
    json.key("region").begin_object();
    json.key("start").number(region_start_);
    json.key("end").number(region_end_);
    json.key("used_end").number(used_end_);
    json.end_object();
    json.key("dumps").number(statistics_.dumps());
    json.key("step").number(sample_.step());
    put_statistics(json, statistics_);
    put_texts(json, texts_);
    put_kept(json, kept, region_start_);
    put_damage(json, damage_);
    put_error(json, error_);
    json.end_object();
    escape_angle_brackets(json.sink().text);
    return std::move(json.sink().text);
}

// The template holds the marker once, inside one of its pieces, as its build checks.
std::string heap_page::html() {
    const std::string json = data();
    std::size_t room = json.size();
    for (const std::string_view piece : heap_page_template()) {
        room += piece.size();
    }
    std::string out;
    out.reserve(room);
    for (const std::string_view piece : heap_page_template()) {
        const std::size_t at = piece.find(data_marker);
        if (at == std::string_view::npos) {
            out += piece;
            continue;
        }
        out += piece.substr(0, at);
        out += json;
        out += piece.substr(at + data_marker.size());
    }
    return out;
}

} // namespace zo
