#include "test/json_report.hpp"

#include "except/error_classes.hpp"
#include "machine/console.hpp"
#include "views/dump_json.hpp"
#include "zoheap/heap_errors.hpp"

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

void write_block(json_line& line, const char* name, const std::optional<block_facts>& block) {
    line.key(name);
    if (!block) {
        line.null();
        return;
    }
    line.begin_object()
        .key("node")
        .number(block->node)
        .key("address")
        .number(block->start)
        .key("status")
        .text(block->serial != 0 ? "in use" : "free")
        .key("size")
        .number(block->size)
        .key("serial")
        .number(block->serial)
        .key("comment")
        .text(block->comment)
        .end_object();
}

// What a refused pointer hit, as memory_failure::facts has it.
void write_pointer(json_line& line, const pointer_facts& f) {
    line.key("pointer").begin_object().key("address");
    f.in_memory ? line.number(f.address) : line.null();
    line.key("header");
    f.in_region ? line.number(f.header) : line.null();
    write_block(line, "named", f.named);
    write_block(line, "below", f.below);
    line.end_object();
}

// What a check as you go found, and in which iteration (null before the stress loop).
void write_check(json_line& line, const heap_check_failure& e,
                 std::optional<std::uint64_t> iteration) {
    line.key("check")
        .begin_object()
        .key("operation")
        .number(e.operation)
        .key("node")
        .number(e.node)
        .key("verdict")
        .text(e.verdict)
        .key("iteration");
    iteration ? line.number(*iteration) : line.null();
    line.end_object();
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
    if (moment == dump_moment::error) {
        error_iteration_ = iterations;
    }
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
    if (const auto* failure = dynamic_cast<const memory_failure*>(&e);
        failure != nullptr && failure->facts() != nullptr) {
        write_pointer(line, *failure->facts());
    }
    if (const auto* check = dynamic_cast<const heap_check_failure*>(&e); check != nullptr) {
        write_check(line, *check, error_iteration_);
    }
    line.end_object().end();
}

void json_report::undiagnosed_error() {
    json_line line;
    begin(line, "error");
    write_error_members(line, nullptr, 0, "undiagnosed error");
    line.end_object().end();
}

} // namespace zo
