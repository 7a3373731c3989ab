/*
 * Turns the facts about a block or a refused pointer into report text in a caller's buffer. Each
 * piece ends in put, which appends at used_ and moves it on, so pieces appear in the order they
 * are chained: pointer builds on block, block on address, address on host. The name_ functions run
 * one piece through a temporary writer and return its length.
 */
#include "except/block_facts.hpp"

#include "machine/memory.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace zo {

facts_writer& facts_writer::put(const char* format, ...) noexcept {
    // A room of 0 has no byte even for the NUL, and room_ - 1 below would wrap to a huge size.
    if (room_ == 0) {
        return *this;
    }
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out_ + used_, room_ - used_, format, args);
    va_end(args);
    // vsnprintf returns the length the text wanted, not what it wrote, so the sum is capped at the
    // NUL's place: with room 8 and 5 used, a 6-character piece writes 2 and leaves used_ at 7, not
    // 11. A negative result adds nothing.
    used_ = std::min(room_ - 1, used_ + static_cast<std::size_t>(n > 0 ? n : 0));
    return *this;
}

facts_writer& facts_writer::host(std::uintptr_t p) noexcept {
    return put("0x%lx", static_cast<unsigned long>(p));
}

facts_writer& facts_writer::address(std::uint32_t a) noexcept {
    return put("%05lx (", static_cast<unsigned long>(a)).host(machine::host_address(a)).put(")");
}

facts_writer& facts_writer::block(const block_facts& b) noexcept {
    put("%d: ", int{b.node}).address(b.start);
    put(" %c %lu serial %u ", b.serial != 0 ? '+' : '-', static_cast<unsigned long>(b.size),
        unsigned{b.serial});
    return b.comment != nullptr ? put("\"%s\"", b.comment) : put("no comment");
}

facts_writer& facts_writer::pointer(const pointer_facts& f) noexcept {
    if (!f.in_memory) {
        return put("the pointer ").host(f.host).put(" lies outside simulated memory");
    }
    put("at ").address(f.address).put(": ");
    if (!f.in_region) {
        return put("outside the heap's region");
    }
    if (f.named) {
        put("header names the block in use ").block(*f.named);
    } else {
        put("header %u names no block in use", unsigned{f.header});
    }
    // here and below are independent of each other and of named, so each brings its own separator.
    if (f.here) {
        put("; the block here is ").block(*f.here);
    }
    if (f.below) {
        put("; the block below is ").block(*f.below);
    }
    return *this;
}

std::size_t name_host(char* out, std::size_t room, std::uintptr_t host) noexcept {
    return facts_writer(out, room).host(host).length();
}

std::size_t name_block(char* out, std::size_t room, const block_facts& b) noexcept {
    return facts_writer(out, room).block(b).length();
}

std::size_t name_pointer(char* out, std::size_t room, const pointer_facts& f) noexcept {
    return facts_writer(out, room).pointer(f).length();
}

} // namespace zo
