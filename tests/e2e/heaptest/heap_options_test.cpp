// ZOHEAP_OPTIONS end to end: the stress loop runs clean under the guards, with checks as you go
// too; a key the variable does not know is one line on standard error and the rest applies.
#include "support/answered_run.hpp"
#include "support/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zo {
namespace {

using testing::answered;
using testing::answered_run;
using testing::exit_status;
using testing::run_with;
using testing::scoped_environment;

// The guards of the run: a quarantine holds nodes of the 500-node table, which the loop
// nearly fills, so an allocation lets held blocks go when the table runs out.
constexpr const char* all_guards = "fence=4,fill=1,quarantine=16";

TEST(EndToEndHeapOptionsTest, TheStressLoopRunsCleanUnderTheGuards) {
    const scoped_environment guards("ZOHEAP_OPTIONS", all_guards);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--iterations", "20000"},
          std::vector<std::string>{"--iterations", "20000", "--check-every", "1"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const answered_run run = run_with(arguments);
        ASSERT_TRUE(answered(run));
        EXPECT_EQ(exit_status(run), 0);
        EXPECT_TRUE(testing::ends_with_final_dump(run.out));
        EXPECT_NE(run.out.find("\nafter 19456 iterations\n"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
}

// The stream buffer is the first block: 512 bytes, with a fence of 4 a block of 518, not 514.
TEST(EndToEndHeapOptionsTest, AnUnknownKeyIsOneLineOnStandardErrorAndTheRestApplies) {
    const scoped_environment guards("ZOHEAP_OPTIONS", "fence=4:colour=red");
    const answered_run run = run_with({"--iterations", "0"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(exit_status(run), 0);
    EXPECT_EQ(run.err, "ZOHEAP_OPTIONS: unknown key 'colour' ignored; known keys: fence=0..16, "
                       "fill=0|1, quarantine=0..32767, check_every=N\n");
    EXPECT_NE(run.out.find("  1: 2a4c0 +    518     1 "), std::string::npos) << run.out;
}

TEST(EndToEndHeapOptionsTest, ChecksAsYouGoFromTheVariableLeaveASoundRunAlone) {
    const answered_run plain = run_with({"--iterations", "2100"});
    const scoped_environment checks("ZOHEAP_OPTIONS", "check_every=1");
    const answered_run checked = run_with({"--iterations", "2100"});
    ASSERT_TRUE(answered(plain));
    ASSERT_TRUE(answered(checked));
    EXPECT_EQ(exit_status(checked), 0);
    EXPECT_EQ(checked.out, plain.out);
    EXPECT_EQ(checked.err, "");
}

} // namespace
} // namespace zo
