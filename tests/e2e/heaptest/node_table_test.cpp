// ZOHEAP_OPTIONS's nodes=N sizes the global heap's node table for the program too: a table too
// small for the stress test's 300 blocks ends the run at the first block that finds no node, as
// the program reports any error, and a size the key refuses leaves the table at its 500.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::answered;
using testing::program_run;
using testing::run_with;

// The variable for one run of the program, unset again after it (the test's process has it unset).
program_run run_with_options(const char* options, const std::vector<std::string>& arguments) {
    ::setenv("ZOHEAP_OPTIONS", options, 1);
    program_run run = run_with(arguments);
    ::unsetenv("ZOHEAP_OPTIONS");
    return run;
}

TEST(HeaptestNodeTableTest, ATableTooSmallForTheTestEndsItWithEmptyList) {
    for (const char* options : {"nodes=2", "nodes=50"}) {
        SCOPED_TRACE(options);
        const program_run run = run_with_options(options, {});
        ASSERT_TRUE(answered(run));
        EXPECT_TRUE(run.exited_zero());
        const std::string report = "\x10"
                                   "error report:  program location zoheap\\zoheap(122)\n"
                                   "error caught in test block\n"
                                   "memory failure: EmptyList\n";
        ASSERT_GE(run.output.size(), report.size());
        EXPECT_EQ(run.output.substr(run.output.size() - report.size()), report);
        EXPECT_EQ(run.errors, "");
    }
}

TEST(HeaptestNodeTableTest, ASizeOutsideTheLimitsIsRefusedAndTheTableKeepsItsSize) {
    const program_run plain = run_with({"--iterations", "2048"});
    const program_run refused = run_with_options("nodes=1", {"--iterations", "2048"});
    const program_run larger = run_with_options("nodes=32767", {"--iterations", "2048"});
    ASSERT_TRUE(answered(refused));
    EXPECT_EQ(refused.errors, "ZOHEAP_OPTIONS: 'nodes=1' ignored; accepted: nodes=2..32767\n");
    EXPECT_EQ(refused.output, plain.output);
    // A larger table holds the same blocks: the dump lists the nodes in use, so it reads the same.
    EXPECT_EQ(larger.output, plain.output);
}

} // namespace
} // namespace zo
