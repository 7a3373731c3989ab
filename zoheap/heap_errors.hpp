// The heap's failures, each raised from one place (zoheap/heap_errors.cpp, whose one table holds
// the module, line and code of every one), and the error that the checks as you go raise.
#pragma once

#include "except/block_facts.hpp"
#include "except/error.hpp"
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
// table "heap_check_failure", which a language file may translate. For a block in use whose
// header does not hold its node (zoheap::header_verdict) it carries the facts a release of the
// block's pointer would carry (`facts`, null otherwise), the block here being that block and the
// block below the likely writer past its end; what() adds them as memory_failure's does:
//   heap check failed at operation 5: node 5, header does not hold its node
//   at 2a4e6 (0x55...e6): header 71 names no block in use; the block here is 5: 2a4e4 (...)
//   + 12 serial 6 "next"; the block below is 4: 2a4dc (0x55...dc) + 8 serial 5 "code"
class heap_check_failure : public error {
  public:
    std::uint64_t operation;
    std::int32_t node;
    const char* verdict;

    heap_check_failure(std::uint64_t operation_number, heap_verdict found,
                       const std::optional<pointer_facts>& header_found, const char* file,
                       std::int16_t line)
        : error(file, line), operation(operation_number), node(found.node), verdict(found.verdict),
          facts_(header_found) {}
    const char* text() const override;
    const pointer_facts* facts() const noexcept { return facts_ ? &*facts_ : nullptr; }

  protected:
    std::size_t facts_line(char* out, std::size_t room) const noexcept override;

  private:
    std::optional<pointer_facts> facts_;
};

// memory_error for a request the heap cannot serve, showing `shown_size`, the block it needed
// (the rounded size with its header). The global allocation routing raises it too.
[[noreturn, gnu::cold]] void raise_no_block(std::int32_t shown_size);

// heap_check_failure for the check of `heap` before operation `operation` that found `found`.
[[noreturn, gnu::cold]] void raise_check_failure(const zoheap& heap, std::uint64_t operation,
                                                 heap_verdict found);

} // namespace zo
