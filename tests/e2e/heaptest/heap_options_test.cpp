// ZOHEAP_OPTIONS end to end: the stress loop runs clean under the guards, with checks as you go
// too; a key the variable does not know is one line on standard error and the rest applies.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zo {
namespace {

using testing::answered;
using testing::program_folder;
using testing::program_run;

// The program with `arguments` in a fresh folder, ZOHEAP_OPTIONS its only variable, run to its end.
program_run run_with_options(const std::string& options,
                             const std::vector<std::string>& arguments) {
    const program_folder f;
    return testing::run({.folder = f.path(),
                         .arguments = arguments,
                         .environment = std::vector<std::string>{"ZOHEAP_OPTIONS=" + options},
                         .output = testing::output_to::files,
                         .time_limit = std::chrono::seconds(10),
                         .output_limit = 1u << 20});
}

// The guards of the run: a quarantine holds nodes of the 500-node table, which the loop
// nearly fills, so an allocation lets held blocks go when the table runs out.
TEST(HeaptestHeapOptionsTest, TheStressLoopRunsCleanUnderTheGuards) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--iterations", "20000"},
          std::vector<std::string>{"--iterations", "20000", "--check-every", "1"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const program_run run = run_with_options("fence=4,fill=1,quarantine=16", arguments);
        ASSERT_TRUE(answered(run));
        EXPECT_TRUE(run.exited_zero());
        EXPECT_TRUE(testing::ends_with_final_dump(run.output));
        EXPECT_NE(run.output.find("\nafter 19456 iterations\n"), std::string::npos);
        EXPECT_EQ(run.errors, "");
    }
}

// The stream buffer is the first block: 512 bytes, with a fence of 4 a block of 518, not 514.
TEST(HeaptestHeapOptionsTest, AnUnknownKeyIsOneLineOnStandardErrorAndTheRestApplies) {
    const program_run run = run_with_options("fence=4:colour=red", {"--iterations", "0"});
    ASSERT_TRUE(answered(run));
    EXPECT_TRUE(run.exited_zero());
    EXPECT_EQ(run.errors,
              "ZOHEAP_OPTIONS: unknown key 'colour' ignored; known keys: fence=0..16, "
              "fill=0|1, quarantine=0..32767, check_every=N, page=PATH, record_every=N, "
              "nodes=2..32767, threads=0|1\n");
    EXPECT_NE(run.output.find("  1: 2a4c0 +    518     1 "), std::string::npos) << run.output;
}

TEST(HeaptestHeapOptionsTest, ChecksAsYouGoFromTheVariableLeaveASoundRunAlone) {
    const program_run plain = run_with_options("", {"--iterations", "2100"});
    const program_run checked = run_with_options("check_every=1", {"--iterations", "2100"});
    ASSERT_TRUE(answered(plain));
    ASSERT_TRUE(answered(checked));
    EXPECT_TRUE(checked.exited_zero());
    EXPECT_EQ(checked.output, plain.output);
    EXPECT_EQ(checked.errors, "");
}

} // namespace
} // namespace zo
