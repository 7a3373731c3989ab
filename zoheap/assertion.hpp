// The heap's debug assertions. ZOHEAP_ASSERT(condition) checks a precondition of one of the heap's
// inline steps when the library was built with the checks (ZOHEAP_ASSERTIONS of the generated
// zoheap/config.hpp, which follows the library's NDEBUG), whatever the NDEBUG of the file that
// includes it: every translation unit compiles the heap's inline code as the library does. Off,
// the condition is not evaluated. A failed check prints "FILE:LINE: FUNCTION: Assertion
// `CONDITION' failed." on standard error, as the standard assert does, and ends the process
// through the machine's abnormal termination.
#pragma once

#include "zoheap/config.hpp"

namespace zo {

[[noreturn]] void heap_assertion_failed(const char* condition, const char* file, int line,
                                        const char* function) noexcept;

} // namespace zo

#if ZOHEAP_ASSERTIONS
#define ZOHEAP_ASSERT(condition)                                                                   \
    (static_cast<bool>(condition)                                                                  \
         ? static_cast<void>(0)                                                                    \
         : ::zo::heap_assertion_failed(#condition, __FILE__, __LINE__, __func__))
#else
#define ZOHEAP_ASSERT(condition) static_cast<void>(0)
#endif
