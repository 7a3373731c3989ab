// Writing the page of a run: the recorded run as one JSON text, put into the page's template.
//
// The JSON text goes inside the page's <script> element, so no '<' appears in it unescaped (no
// "</script>" can end the element early). Texts are the PC's bytes: each becomes the character
// that code page 437 shows for it, line feed and tab excepted, as the console shows them on a
// terminal that shows the PC's glyphs (json_bytes::cp437_pictures).
#include "views/heap_page.hpp"

#include "strings/json_writer.hpp"
#include "views/heap_page_template.hpp"

namespace zo {

namespace {

constexpr std::string_view data_marker = "@HEAP_DATA@";

using page_json = json_writer<string_sink, json_layout::line, json_charset::ascii>;

void put_text(page_json& json, std::string_view bytes) {
    json.text(bytes, json_bytes::cp437_pictures);
}

// A member of the run's table: one value per dump, in order.
template <class Value>
void put_column(page_json& json, std::string_view name, const std::vector<page_moment>& moments,
                Value value) {
    json.key(name).begin_array();
    for (const page_moment& m : moments) {
        value(json, m);
    }
    json.end_array();
}

// A column of one statistic, as --json names it.
template <class Field>
void put_statistic(page_json& json, std::string_view name, const std::vector<page_moment>& moments,
                   Field field) {
    put_column(json, name, moments,
               [field](page_json& j, const page_moment& m) { j.number(m.statistics.*field); });
}

// The iteration count of the dumps that have one (the iterations' and the error snapshot), null
// for the start and the final dump, as --json gives them.
void put_iteration(page_json& json, const page_moment& m) {
    if (m.moment == dump_moment::iteration || m.moment == dump_moment::error) {
        json.number(m.iterations);
    } else {
        json.null();
    }
}

void put_run(page_json& json, const std::vector<page_moment>& moments) {
    json.key("run").begin_object();
    put_column(json, "dump", moments,
               [](page_json& j, const page_moment& m) { put_text(j, moment_name(m.moment)); });
    put_column(json, "iteration", moments, put_iteration);
    put_statistic(json, "blocks_in_use", moments, &heap_statistics::blocks_in_use);
    put_statistic(json, "bytes_in_use", moments, &heap_statistics::bytes_in_use);
    put_statistic(json, "free_blocks", moments, &heap_statistics::free_blocks);
    put_statistic(json, "free_bytes", moments, &heap_statistics::free_bytes);
    put_statistic(json, "largest_free", moments, &heap_statistics::largest_free);
    put_statistic(json, "ring_nodes", moments, &heap_statistics::ring_nodes);
    put_statistic(json, "spare_nodes", moments, &heap_statistics::spare_nodes);
    put_statistic(json, "lowest_spare", moments, &heap_statistics::lowest_spare);
    json.end_object();
}

void put_texts(page_json& json, const std::vector<page_texts>& texts) {
    json.key("texts").begin_array();
    for (const page_texts& t : texts) {
        json.begin_object();
        put_text(json.key("verdict"), t.verdict);
        if (t.comment) {
            put_text(json.key("comment"), *t.comment);
        } else {
            json.key("comment").null();
        }
        put_text(json.key("tail"), t.tail);
        json.end_object();
    }
    json.end_array();
}

void put_dumps(page_json& json, const std::vector<const page_dump*>& dumps) {
    json.key("dumps").begin_array();
    for (const page_dump* d : dumps) {
        json.begin_object();
        json.key("dump").number(d->number);
        json.key("free_list").number(d->free_list);
        json.key("rover").number(d->rover);
        put_text(json.key("blocks"), d->blocks);
        json.end_object();
    }
    json.end_array();
}

} // namespace

std::string heap_page::data() {
    finish();
    page_json json;
    std::size_t room = 64 * (moments_.size() + texts_.size()) + 1024;
    for (const page_dump* dump : kept_dumps()) {
        room += dump->blocks.size() + dump->blocks.size() / 16 + 64;
    }
    json.sink().text.reserve(room);
    json.begin_object();
    json.key("region").begin_object();
    json.key("start").number(region_start_);
    json.key("end").number(region_end_);
    json.key("used_end").number(used_end_);
    json.end_object();
    json.key("step").number(dumps_.step());
    put_run(json, moments_);
    put_texts(json, texts_);
    put_dumps(json, kept_dumps());
    if (error_) {
        put_text(json.key("error"), *error_);
    } else {
        json.key("error").null();
    }
    json.end_object();
    return std::move(json.sink().text);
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
