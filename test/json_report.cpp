#include "test/json_report.hpp"

#include "except/error_classes.hpp"
#include "machine/console.hpp"
#include "machine/memory.hpp"
#include "views/dump_json.hpp"
#include "zoheap/heap_errors.hpp"

#include <cstdint>

namespace zo {

namespace {

constexpr const char* ruler_text = "12345678901234567890";

// A null module also makes the line number null, whatever `at` holds; undiagnosed_error relies on
// this when it passes 0.
void write_error_members(json_line& line, const char* module, std::int16_t at, const char* text) {
    line.key("module").text(module).key("line");
    if (module != nullptr) {
        line.number(at);
    } else {
        line.null();
    }
    line.key("text").text(text);
}

// A host pointer as a debugger shows it: a text, since its 64 bits are past JSON's exact numbers.
void write_host(json_line& line, std::uintptr_t host) {
    char text[2 + 2 * sizeof host + 1];
    name_host(text, sizeof text, host);
    line.key("host").text(text);
}

void write_block(json_line& line, const char* name, const std::optional<block_facts>& block) {
    line.key(name);
    if (!block) {
        line.null();
        return;
    }
    line.begin_object().key("node").number(block->node).key("address").number(block->start);
    write_host(line, machine::host_address(block->start));
    line.key("status")
        .text(block->serial != 0 ? "in use" : "free")
        .key("size")
        .number(block->size)
        .key("serial")
        .number(block->serial)
        .key("comment")
        .text(block->comment)
        .end_object();
}

// What a refused pointer hit, or what stood at the user pointer of a block whose header a check
// found damaged, as the failure's facts have it.
void write_pointer(json_line& line, const pointer_facts& f) {
    line.key("pointer").begin_object().key("address");
    f.in_memory ? line.number(f.address) : line.null();
    write_host(line, f.host);
    line.key("header");
    f.in_region ? line.number(f.header) : line.null();
    write_block(line, "named", f.named);
    write_block(line, "here", f.here);
    write_block(line, "below", f.below);
    line.end_object();
}

// The facts an error carries about a pointer, null for none.
const pointer_facts* pointer_facts_of(const error& e) {
    if (const auto* failure = dynamic_cast<const memory_failure*>(&e); failure != nullptr) {
        return failure->facts();
    }
    if (const auto* check = dynamic_cast<const heap_check_failure*>(&e); check != nullptr) {
        return check->facts();
    }
    return nullptr;
}

// What a guard found changed, as the failure's breach has it: the block, the first changed byte
// with its offset and the bytes found from it, and for a free block's header the block below.
void write_guard(json_line& line, const guard_breach& b) {
    static constexpr const char* kinds[] = {"none", "fence", "fill", "header"};
    line.key("guard").begin_object().key("kind").text(kinds[static_cast<std::size_t>(b.kind)]);
    write_block(line, "block", b.block);
    line.key("address").number(b.address);
    write_host(line, machine::host_address(b.address));
    line.key("offset").number(b.offset).key("found").begin_array();
    for (std::uint8_t i = 0; i < b.found_count; ++i) {
        line.number(b.found[i]);
    }
    line.end_array();
    write_block(line, "below", b.below);
    line.end_object();
}

// The breach a guard's failure carries, or a check's that a guard's verdict raised; null for
// none.
const guard_breach* breach_of(const error& e) {
    const guard_breach* b = nullptr;
    if (const auto* guard = dynamic_cast<const heap_guard_failure*>(&e); guard != nullptr) {
        b = &guard->breach;
    } else if (const auto* check = dynamic_cast<const heap_check_failure*>(&e); check != nullptr) {
        b = &check->breach;
    }
    return b != nullptr && b->kind != breach_kind::none ? b : nullptr;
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

// Leaves the object open; the caller adds its members and closes it.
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
        // Kept because caught_error receives only the error, not the iteration.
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
    if (const pointer_facts* facts = pointer_facts_of(e); facts != nullptr) {
        write_pointer(line, *facts);
    }
    if (const guard_breach* breach = breach_of(e); breach != nullptr) {
        write_guard(line, *breach);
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
