#include "except/block_facts.hpp"

#include "machine/memory.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace zo {

namespace {

// Pieces of text written one after the other into a fixed room, each cut where the room ends.
class line_writer {
  public:
    line_writer(char* out, std::size_t room) noexcept : out_(out), room_(room) {}

    [[gnu::format(printf, 2, 3)]] line_writer& put(const char* format, ...) noexcept {
        if (room_ == 0) {
            return *this;
        }
        std::va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(out_ + used_, room_ - used_, format, args);
        va_end(args);
        used_ = std::min(room_ - 1, used_ + static_cast<std::size_t>(n > 0 ? n : 0));
        return *this;
    }
    line_writer& host(std::uintptr_t p) noexcept {
        return put("0x%lx", static_cast<unsigned long>(p));
    }
    line_writer& address(std::uint32_t a) noexcept {
        return put("%05lx (", static_cast<unsigned long>(a))
            .host(machine::host_address(a))
            .put(")");
    }
    line_writer& block(const block_facts& b) noexcept {
        put("%d: ", int{b.node}).address(b.start);
        put(" %c %lu serial %u ", b.serial != 0 ? '+' : '-', static_cast<unsigned long>(b.size),
            unsigned{b.serial});
        return b.comment != nullptr ? put("\"%s\"", b.comment) : put("no comment");
    }
    std::size_t length() const noexcept { return used_; }

  private:
    char* out_;
    std::size_t room_;
    std::size_t used_ = 0;
};

} // namespace

std::size_t name_host(char* out, std::size_t room, std::uintptr_t host) noexcept {
    return line_writer(out, room).host(host).length();
}

std::size_t name_address(char* out, std::size_t room, std::uint32_t address) noexcept {
    return line_writer(out, room).address(address).length();
}

std::size_t name_block(char* out, std::size_t room, const block_facts& b) noexcept {
    return line_writer(out, room).block(b).length();
}

std::size_t name_pointer(char* out, std::size_t room, const pointer_facts& f) noexcept {
    line_writer w(out, room);
    if (!f.in_memory) {
        return w.put("the pointer ").host(f.host).put(" lies outside simulated memory").length();
    }
    w.put("at ").address(f.address).put(": ");
    if (!f.in_region) {
        return w.put("outside the heap's region").length();
    }
    if (f.named) {
        w.put("header names the block in use ").block(*f.named);
    } else {
        w.put("header %u names no block in use", unsigned{f.header});
    }
    if (f.here) {
        w.put("; the block here is ").block(*f.here);
    }
    if (f.below) {
        w.put("; the block below is ").block(*f.below);
    }
    return w.length();
}

} // namespace zo
