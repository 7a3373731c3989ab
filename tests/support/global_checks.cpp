// The unit tests drive the global heap with its checks as you go on: every operation verifies the
// whole heap first (check_interval.hpp), so a test that leaves it broken fails at the next
// operation, in that test.
#include "support/check_interval.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

namespace {

class global_heap_checks final : public ::testing::Environment {
  public:
    void SetUp() override { zo::global_heap.check_every(zo::testing::check_interval()); }
};

[[maybe_unused]] ::testing::Environment* const checks =
    ::testing::AddGlobalTestEnvironment(new global_heap_checks);

} // namespace
