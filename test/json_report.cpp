#include "test/json_report.hpp"

#include "machine/console.hpp"
#include "views/dump_json.hpp"

namespace zo {

namespace {

constexpr const char* ruler_text = "12345678901234567890";

void write_error_members(json_line& line, const char* module, std::int16_t at, const char* text) {
    line.key("module").text(module).key("line");
    if (module != nullptr) {
        line.number(at);
    } else {
        line.null();
    }
    line.key("text").text(text);
}

} // namespace

// The console takes its buffer at its first output, as the text's ruler makes it do: so the heap
// holds the same blocks at the same addresses as in the text dump.
void json_report::ruler() {
    machine::console_write("", 0);
    ruler_due_ = true;
}

void json_report::begin(json_line& line, const char* kind) {
    line.begin_object().key("kind").text(kind);
    if (ruler_due_) {
        line.key("ruler").text(ruler_text);
        ruler_due_ = false;
    }
}

void json_report::dump(const zoheap& heap, dump_moment moment, std::uint64_t iterations) {
    json_line line;
    begin(line, "dump");
    line.key("dump").text(moment_name(moment)).key("iteration");
    if (moment == dump_moment::iteration || moment == dump_moment::error) {
        line.number(iterations);
    } else {
        line.null();
    }
    dump_json(heap, line);
    line.end_object().end();
}

void json_report::caught_error(const error& e) {
    json_line line;
    begin(line, "error");
    write_error_members(line, e.file, e.line, e.text());
    line.end_object().end();
}

void json_report::undiagnosed_error() {
    json_line line;
    begin(line, "error");
    write_error_members(line, nullptr, 0, "undiagnosed error");
    line.end_object().end();
}

} // namespace zo
