// ZOHEAP_OPTIONS set to the empty string changes nothing: the program's start is its golden file.
#include "support/answered_run.hpp"
#include "support/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zo {
namespace {

TEST(GoldenHeapOptionsTest, AnEmptyVariableLeavesTheProgramsBytesAlone) {
    const std::string start =
        testing::contents(std::filesystem::path(ZO_GOLDEN_DIR) / "heaptest_start.txt");
    const testing::scoped_environment empty("ZOHEAP_OPTIONS", "");
    const testing::answered_run run = testing::run_with({"--iterations", "2048"});
    ASSERT_TRUE(testing::answered(run));
    EXPECT_EQ(testing::exit_status(run), 0);
    EXPECT_EQ(run.out.compare(0, start.size(), start), 0);
    EXPECT_EQ(run.err, "");
}

} // namespace
} // namespace zo
