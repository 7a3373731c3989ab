// The heap's failures, each raised from one place (zoheap/heap_errors.cpp, whose one table holds
// the module, line and code of every one), and the error that the checks as you go raise.
#pragma once

#include "except/error.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

// heap_check_failure: a check as you go (zoheap::check_every) found the heap broken before it
// ran an operation. `operation`: the number of that operation, counted from when the checks were
// switched on; the check before it, `zoheap::check_interval` operations earlier, found the heap
// sound (none comes before the first). `node`: the node of the broken invariant, -1 when it is one
// of the ring or the spare list as a whole. `verdict`: the check's fixed text (zoheap::verify), a
// literal. Its text, "heap check failed at operation %ld: node %d, %s", comes from the message
// table "heap_check_failure", which a language file may translate.
class heap_check_failure : public error {
  public:
    std::uint64_t operation;
    std::int32_t node;
    const char* verdict;

    heap_check_failure(std::uint64_t operation_number, heap_verdict found, const char* file,
                       std::int16_t line)
        : error(file, line), operation(operation_number), node(found.node), verdict(found.verdict) {
    }
    const char* text() const override;
};

// memory_error for a request the heap cannot serve, showing `shown_size`, the block it needed
// (the rounded size with its header). The global allocation routing raises it too.
[[noreturn, gnu::cold]] void raise_no_block(std::int32_t shown_size);

// memory_failure EmptyList for a block that needs a node when none is spare: the heap's split and
// the operations beside the core raise it alike.
[[noreturn, gnu::cold]] void raise_empty_list();

// heap_check_failure for the check before operation `operation` that found `found`.
[[noreturn, gnu::cold]] void raise_check_failure(std::uint64_t operation, heap_verdict found);

} // namespace zo
