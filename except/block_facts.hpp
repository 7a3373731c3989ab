// What a heap's failure tells about the blocks it concerns, and the one way a report names them:
// in the dump's notation, each linear address followed by the host pointer a debugger shows for
// it, "at 2a4e6 (0x55d0c3a0a4e6)". The heap gathers the facts when it raises (zoheap/
// heap_errors.cpp); the errors' what() and the views write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zo {

// block_facts: one block of a heap as its dump line shows it: its node, the linear address of its
// start (its header), its size (the header included), its serial (0 for a free block) and its use
// comment (null for none; a literal that outlives the block).
struct block_facts {
    std::int16_t node;
    std::uint32_t start;
    std::uint32_t size;
    std::uint16_t serial;
    const char* comment;
};

// pointer_facts: what the heap found at a pointer it refused, or at the user pointer of a block
// whose header a whole-heap check found damaged, gathered when it raised.
// - `host`: the pointer as the host holds it, what a debugger shows.
// - `in_memory`: the pointer lies inside simulated memory; only then is `address` its linear
//   address (else 0) and can the rest be known.
// - `in_region`: its header (the 2 bytes before it) lies inside the heap's region.
// - `header`: the node index that header holds, when in_region.
// - `named`: the block in use that the header names, when it names one (a node in the ring, in
//   use, that starts elsewhere: the header was overwritten, or the pointer is no block's).
// - `here`: the block of the ring that starts at the header, when one does: the block whose
//   header was overwritten (from below, or by a write before its user bytes), or a released one.
// - `below`: the block that holds the byte just below the header: for a block's own header the
//   block that ends there, the likely writer past its end; for a pointer into a block, that block.
struct pointer_facts {
    std::uintptr_t host;
    bool in_memory;
    bool in_region;
    std::uint32_t address;
    std::uint16_t header;
    std::optional<block_facts> named;
    std::optional<block_facts> here;
    std::optional<block_facts> below;
};

// facts_writer: the one way a report writes its facts, piece after piece into `out`, which has
// `room` bytes for the text and its NUL and is never written past: a text that does not fit is
// cut. It never throws and never allocates. Each piece answers the writer, so pieces chain:
//   facts_writer(out, room).put("fence of ").block(b).put(" changed at ").address(a).length()
class facts_writer {
  public:
    facts_writer(char* out, std::size_t room) noexcept : out_(out), room_(room) {}

    [[gnu::format(printf, 2, 3)]] facts_writer& put(const char* format, ...) noexcept;
    // A host pointer as a debugger shows it: "0x55d0c3a0a4e6".
    facts_writer& host(std::uintptr_t p) noexcept;
    // A linear address as the dump writes it, and its host pointer: "2a4e6 (0x55d0c3a0a4e6)".
    facts_writer& address(std::uint32_t a) noexcept;
    // A block in the dump's notation, its start named as `address` names it: node, start,
    // status, size, serial and comment, "4: 2a4dc (0x55d0c3a0a4dc) + 8 serial 5 "code"" ("no
    // comment" for none).
    facts_writer& block(const block_facts& b) noexcept;
    // A pointer's facts, as the line what() adds below a failure's text, here for a header
    // overwritten by a write past the end of the block below:
    //   at 2a4e6 (0x55d0c3a0a4e6): header 71 names no block in use; the block here is
    //   5: 2a4e4 (0x55d0c3a0a4e4) + 12 serial 6 "next"; the block below is 4: 2a4dc (...) + 8
    //   serial 5 "code"
    // (one line). A pointer outside simulated memory is "the pointer 0x7ffd1c2b lies outside
    // simulated memory".
    facts_writer& pointer(const pointer_facts& f) noexcept;

    // The length written, without the NUL: at most room - 1, 0 for a room of 0.
    std::size_t length() const noexcept { return used_; }

  private:
    char* out_;
    std::size_t room_;
    std::size_t used_ = 0;
};

// The same as single writes, answering the length written: a host pointer, a block, a pointer's
// facts.
std::size_t name_host(char* out, std::size_t room, std::uintptr_t host) noexcept;
std::size_t name_block(char* out, std::size_t room, const block_facts& b) noexcept;
std::size_t name_pointer(char* out, std::size_t room, const pointer_facts& f) noexcept;

} // namespace zo
