// The program's deterministic start, pinned by its golden file.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zo {
namespace {

using testing::contents;
using testing::program_run;
using testing::run_until;

constexpr const char* after_2048 = "\nafter 2048 iterations\n";

TEST(GoldenHeaptestTest, OutputUpToTheDumpAfter1024IterationsIsTheSameEveryRun) {
    const program_run first = run_until(after_2048);
    const program_run second = run_until(after_2048);
    ASSERT_TRUE(first.exited_zero());
    ASSERT_TRUE(second.exited_zero());
    const std::string prefix = first.output.substr(0, first.output.find(after_2048));
    EXPECT_EQ(prefix, second.output.substr(0, second.output.find(after_2048)));
    EXPECT_EQ(prefix, contents(std::filesystem::path(ZO_GOLDEN_DIR) / "heaptest_start.txt"));
}

} // namespace
} // namespace zo
