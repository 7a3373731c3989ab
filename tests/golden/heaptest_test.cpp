// The program's deterministic start, pinned by its golden file.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zo {
namespace {

using testing::program_folder;
using testing::program_run;
using testing::run_program;

constexpr const char* after_2048 = "\nafter 2048 iterations\n";

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

program_run run_until(const std::string& marker) {
    program_folder f;
    return run_program(f.folder.path(), [&](const std::string& out) {
        return out.find(marker) != std::string::npos;
    });
}

TEST(EndToEndTest, OutputUpToTheDumpAfter1024IterationsIsTheSameEveryRun) {
    const program_run first = run_until(after_2048);
    const program_run second = run_until(after_2048);
    ASSERT_TRUE(first.exited_zero());
    ASSERT_TRUE(second.exited_zero());
    const std::string prefix = first.output.substr(0, first.output.find(after_2048));
    EXPECT_EQ(prefix, second.output.substr(0, second.output.find(after_2048)));
    EXPECT_EQ(prefix, read_file(std::filesystem::path(ZO_GOLDEN_DIR) / "heaptest_start.txt"));
}

} // namespace
} // namespace zo
