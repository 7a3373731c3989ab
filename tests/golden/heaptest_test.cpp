// The program's deterministic start, pinned by its golden file.
#include "golden/golden_file.hpp"
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zo {
namespace {

using testing::expect_golden;
using testing::program_run;
using testing::run_until;

// Runs the program twice up to this marker and requires the same output before it from both runs,
// then compares that output with the golden file.
constexpr const char* after_2048 = "\nafter 2048 iterations\n";

TEST(GoldenHeaptestTest, OutputUpToTheDumpAfter1024IterationsIsTheSameEveryRun) {
    const program_run first = run_until(after_2048);
    const program_run second = run_until(after_2048);
    ASSERT_TRUE(first.exited_zero());
    ASSERT_TRUE(second.exited_zero());
    // The cut falls just before the marker; without a marker, find gives npos and substr keeps the
    // whole output.
    const std::string prefix = first.output.substr(0, first.output.find(after_2048));
    EXPECT_EQ(prefix, second.output.substr(0, second.output.find(after_2048)));
    expect_golden(prefix, "heaptest_start.txt");
}

} // namespace
} // namespace zo
