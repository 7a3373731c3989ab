// The heap's debug assertions follow the library's build, not the NDEBUG of the file that includes
// the heap: this file sets NDEBUG the other way from the library, so a consumer's flags that differ
// from the library's still compile the library's heap.
#include "zoheap/config.hpp"
#if ZOHEAP_ASSERTIONS
#define NDEBUG
#else
#undef NDEBUG
#endif
#include "zoheap/zoheap.hpp"

#include <gtest/gtest.h>

namespace zo {
namespace {

TEST(ZoheapAssertionDeathTest, FollowsTheLibrarysBuildNotTheIncludingFilesNdebug) {
#if ZOHEAP_ASSERTIONS
    EXPECT_DEATH(ZOHEAP_ASSERT(1 + 1 == 3), "Assertion `1 \\+ 1 == 3' failed");
#else
    bool evaluated = false;
    ZOHEAP_ASSERT((evaluated = true));
    EXPECT_FALSE(evaluated)
        << "a library built with NDEBUG checks nothing, whatever this file says";
#endif
}

} // namespace
} // namespace zo
