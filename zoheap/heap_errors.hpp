// The heap's failures, each raised from one place (zoheap/heap_errors.cpp, whose one table holds
// the module, line and code of every one), and the error that the checks as you go raise.
#pragma once

#include "except/block_facts.hpp"
#include "except/error.hpp"
#include "zoheap/guards.hpp"
#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zo {

// heap_check_failure: a check as you go (zoheap::check_every) found the heap broken before it
// ran an operation. `operation`: the number of that operation, counted from when the checks were
// switched on; the check before it, `zoheap::check_interval` operations earlier, found the heap
// sound (none comes before the first). `node`: the node of the broken invariant, -1 when it is one
// of the ring or the spare list as a whole. `verdict`: the check's fixed text (zoheap::verify), a
// literal. Its text, "heap check failed at operation %ld: node %d, %s", comes from the message
// table "heap_check_failure", which a language file may translate. What it found beside:
// - `breach`: for a verdict of the guards, what the guard found (kind none otherwise), which
//   what() shows as heap_guard_failure does;
// - `facts`: for a block in use whose header does not hold its node (zoheap::header_verdict), the
//   facts a release of the block's pointer would carry (null otherwise), the block here being
//   that block and the block below the likely writer past its end; what() adds them as
//   memory_failure's does:
//   heap check failed at operation 5: node 5, header does not hold its node
//   at 2a4e6 (0x55...e6): header 71 names no block in use; the block here is 5: 2a4e4 (...)
//   + 12 serial 6 "next"; the block below is 4: 2a4dc (0x55...dc) + 8 serial 5 "code"
class heap_check_failure : public error {
  public:
    std::uint64_t operation;
    std::int32_t node;
    const char* verdict;
    guard_breach breach;

    heap_check_failure(std::uint64_t operation_number, heap_verdict found,
                       const guard_breach& guard_found,
                       const std::optional<pointer_facts>& header_found, const char* file,
                       std::int16_t line)
        : error(file, line), operation(operation_number), node(found.node), verdict(found.verdict),
          breach(guard_found), facts_(header_found) {}
    const char* text() const override;
    const pointer_facts* facts() const noexcept { return facts_ ? &*facts_ : nullptr; }

  protected:
    std::size_t facts_line(char* out, std::size_t room) const noexcept override;

  private:
    std::optional<pointer_facts> facts_;
};

// heap_guard_failure: a guard of the heap (zoheap::set_guards) found bytes changed that no
// program may write, before the operation changed anything: a block's fence, at its release or
// set_comment; a free block's fill or header, when it or a piece of it is handed out again, or
// as it leaves the quarantine (at the release or allocation that lets it go).
// `breach` says what it found where. Its text names the node, from the message table
// "heap_guard_failure" (a language file may translate it): "guard failure: fence of node %d
// overwritten", "guard failure: free block of node %d written after its release", "guard failure:
// header of free block of node %d overwritten". what() adds the breach in the dump's notation,
// each address with its host pointer (except/block_facts.hpp):
//   fence of 3: 2a4dc (0x55...dc) + 10 serial 5 "name" changed at 2a4e5 (0x55...e5), 0 bytes
//   past the request's end: found 00 f7 f7
// (one line), and for a header the block below it, the likely writer past its end.
class heap_guard_failure : public error {
  public:
    guard_breach breach;

    heap_guard_failure(const guard_breach& found, const char* file, std::int16_t line)
        : error(file, line), breach(found) {}
    const char* text() const override;

  protected:
    std::size_t facts_line(char* out, std::size_t room) const noexcept override;
};

// memory_error for a request the heap cannot serve, showing `shown_size`, the block it needed
// (the rounded size with its header). The global allocation routing raises it too.
[[noreturn, gnu::cold]] void raise_no_block(std::int32_t shown_size);

// memory_failure EmptyList for a block of `heap` that needs a node when none is spare, with the
// facts of its node table: the heap's split and the operations beside the core raise it alike.
[[noreturn, gnu::cold]] void raise_empty_list(const zoheap& heap);

// memory_error for a request of `asked` bytes that the global routing refuses as more than
// `limit`, one 16-bit byte count, showing `shown_size` as every memory_error does.
[[noreturn, gnu::cold]] void raise_over_routing_limit(std::int32_t shown_size, std::uint64_t asked,
                                                      std::uint32_t limit);

// heap_guard_failure for what the operations beside the core find changed before they change
// anything: the fill of free block k up to linear address `end`, a piece of it about to be handed
// out (as allocate finds it); the fence of block in use k, about to be resized in place.
[[noreturn, gnu::cold]] void raise_fill_changed(const zoheap& heap, std::int16_t k,
                                                std::uint32_t end);
[[noreturn, gnu::cold]] void raise_fence_at_resize(const zoheap& heap, std::int16_t k);

// heap_check_failure for the check of `heap` before operation `operation` that found `found`.
[[noreturn, gnu::cold]] void raise_check_failure(const zoheap& heap, std::uint64_t operation,
                                                 heap_verdict found);

} // namespace zo
