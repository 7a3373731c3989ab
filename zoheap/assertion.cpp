/*
 * Reports a failed ZOHEAP_ASSERT on standard error, then ends the process.
 */
#include "zoheap/assertion.hpp"

#include "machine/console.hpp"

#include <cstdio>

namespace zo {

void heap_assertion_failed(const char* condition, const char* file, int line,
                           const char* function) noexcept {
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, condition);
    // Must not return: the header declares this function [[noreturn]].
    machine::abnormal_termination();
}

} // namespace zo
