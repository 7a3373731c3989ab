// ZOHEAP_OPTIONS set to the empty string changes nothing: the program's start is its golden file.
#include "golden/golden_file.hpp"
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zo {
namespace {

TEST(GoldenHeapOptionsTest, AnEmptyVariableLeavesTheProgramsBytesAlone) {
    constexpr const char* after_2048 = "\nafter 2048 iterations\n";
    const testing::program_folder f;
    const testing::program_run run =
        testing::run({.folder = f.path(),
                      .environment = std::vector<std::string>{"ZOHEAP_OPTIONS="},
                      .watch = testing::interrupt_at(after_2048)});
    ASSERT_TRUE(run.exited_zero());
    EXPECT_EQ(run.errors, "");
    testing::expect_golden(run.output.substr(0, run.output.find(after_2048)), "heaptest_start.txt");
}

} // namespace
} // namespace zo
