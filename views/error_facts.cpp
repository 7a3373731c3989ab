#include "views/error_facts.hpp"

#include "zoheap/guards.hpp"
#include "zoheap/heap_errors.hpp"

namespace zo {

namespace {

void add_breach_facts(const guard_breach& b, std::vector<page_fact>& facts) {
    if (b.kind == breach_kind::none) {
        return;
    }
    if (b.below) {
        facts.push_back({.role = "below", .block = b.below});
    }
    facts.push_back({.role = "guarded", .address = b.address, .block = b.block});
}

// The likely culprit first: a released block that starts at the header (a second release, a
// stale pointer), else the block below the header (a write past its end, or the block a pointer
// points into), then the block at the header, then the block its header names.
void add_pointer_facts(const pointer_facts& f, std::vector<page_fact>& facts) {
    const bool released_here = f.here && f.here->serial == 0;
    if (released_here) {
        facts.push_back({.role = "here", .block = f.here});
    }
    if (f.below) {
        facts.push_back({.role = "below", .block = f.below});
    }
    if (f.here && !released_here) {
        facts.push_back({.role = "here", .block = f.here});
    }
    if (f.named) {
        facts.push_back({.role = "named", .block = f.named});
    }
    page_fact pointer{.role = "pointer"};
    if (f.in_memory) {
        pointer.address = f.address;
    }
    if (f.in_region) {
        pointer.header = f.header;
    }
    facts.push_back(pointer);
}

} // namespace

std::vector<page_fact> facts_of_error(const error& e) {
    std::vector<page_fact> facts;
    if (const auto* failure = dynamic_cast<const memory_failure*>(&e)) {
        if (const pointer_facts* f = failure->facts()) {
            add_pointer_facts(*f, facts);
        }
    } else if (const auto* check = dynamic_cast<const heap_check_failure*>(&e)) {
        if (const pointer_facts* f = check->facts()) {
            add_pointer_facts(*f, facts);
        }
        add_breach_facts(check->breach, facts);
        facts.push_back({.role = "check", .node = check->node, .verdict = check->verdict});
    } else if (const auto* guard = dynamic_cast<const heap_guard_failure*>(&e)) {
        add_breach_facts(guard->breach, facts);
    }
    return facts;
}

} // namespace zo
