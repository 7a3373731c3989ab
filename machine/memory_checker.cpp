#include "machine/memory_checker.hpp"

#include <vector>

namespace zo::machine {

#if defined(ZO_VALGRIND) && ZO_VALGRIND && !defined(ZO_CHECKER_ASAN)

// The kept blocks, in a list that is never destroyed, so that its pointers are still there when
// memcheck searches for leaks after the last static destructor. A block that cannot be listed
// (no host memory left) is only reported as lost.
void checker_block_kept(const void* p) noexcept {
    static auto* const kept = new std::vector<const void*>;
    try {
        kept->push_back(p);
    } catch (...) {
    }
}

#endif

} // namespace zo::machine
