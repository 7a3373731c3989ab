// The program's command line end to end: --help and --version answer on standard output with
// status 0, a bad command line is refused on standard error with status 2, and none of them
// starts the stress test.
#include "answered_run.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zo {
namespace {

using testing::answered;
using testing::answered_run;
using testing::contents;
using testing::exit_status;
using testing::run_with;

TEST(EndToEndOptionsTest, HelpPrintsTheUsageOnStandardOutput) {
    const answered_run run = run_with({"--help"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(exit_status(run), 0);
    EXPECT_EQ(
        run.out.rfind("Usage: heaptest [--iterations N] [--language NAME] [--summary | --json] "
                      "[--map FILE.svg]\n",
                      0),
        0u)
        << run.out;
    EXPECT_NE(run.out.find("\n  --version  "), std::string::npos);
    EXPECT_EQ(run.out.find("12345678901234567890"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(EndToEndOptionsTest, VersionPrintsTheProjectVersion) {
    const answered_run run = run_with({"--version"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(exit_status(run), 0);
    // ZO_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
    // The whole output is compared, so a stress run's first line would fail here too.
    EXPECT_EQ(run.out, "heaptest " ZO_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

TEST(EndToEndOptionsTest, ABadCommandLineIsRefusedOnStandardErrorWithTheUsage) {
    const struct {
        std::vector<std::string> arguments;
        const char* complaint;
    } cases[] = {
        {{"--bogus"}, "heaptest: unknown option '--bogus'\n"},
        {{"stray"}, "heaptest: unexpected argument 'stray'\n"},
        {{"-h"}, "heaptest: unexpected argument '-h'\n"},
        {{"--version=2"}, "heaptest: option '--version' takes no value\n"},
        {{"--help", "stray"}, "heaptest: unexpected argument 'stray'\n"},
        {{"--iterations"}, "heaptest: option '--iterations' needs a value\n"},
        {{"--iterations", "-5"},
         "heaptest: option '--iterations' needs a count of iterations, not '-5'\n"},
        {{"--iterations=1e3"},
         "heaptest: option '--iterations' needs a count of iterations, not '1e3'\n"},
    };
    const std::string usage_text = run_with({"--help"}).out;
    for (const auto& c : cases) {
        const answered_run run = run_with(c.arguments);
        ASSERT_TRUE(answered(run)) << c.complaint;
        EXPECT_EQ(exit_status(run), 2) << c.complaint;
        EXPECT_EQ(run.out, "") << c.complaint;
        EXPECT_EQ(run.err, c.complaint + usage_text);
    }
}

// The loop stops where a Ctrl-C after the last iteration would stop it: the output is the same
// start as ever, then at once the final dump.
TEST(EndToEndOptionsTest, IterationsEndTheStressLoopAsABreakWould) {
    const std::string start = contents(std::filesystem::path(ZO_GOLDEN_DIR) / "heaptest_start.txt");
    // Both spellings of an option's value, joined by "=" or as the next argument, must give the
    // same run.
    const std::vector<std::vector<std::string>> forms = {{"--iterations=2048"},
                                                         {"--iterations", "2048"}};
    for (const std::vector<std::string>& arguments : forms) {
        const std::string form = ::testing::PrintToString(arguments);
        const answered_run run = run_with(arguments);
        ASSERT_TRUE(answered(run)) << form;
        EXPECT_EQ(exit_status(run), 0) << form;
        // An ASSERT, because the searches below count from the end of this prefix.
        ASSERT_EQ(run.out.compare(0, start.size(), start), 0) << form;
        // Loop dumps come every 1024 iterations. The one for 2048 would open the next pass, which
        // this limit never enters, so the last is the one after 1024.
        EXPECT_EQ(run.out.find("\nafter 2048 iterations\n"), std::string::npos) << form;
        // The search begins where the recorded start ends and must match right there, so not one
        // byte may stand between the two.
        EXPECT_EQ(run.out.find("free list at ", start.size()), start.size()) << form;
        EXPECT_TRUE(testing::ends_with_final_dump(run.out)) << form;
    }
}

// A sound heap passes every check as you go: the output is the same byte for byte.
TEST(EndToEndOptionsTest, CheckEveryLeavesTheOutputOfASoundRunAlone) {
    // 2100 iterations go past 2048, so the compared outputs hold the loop dumps after 0, 1024 and
    // 2048 as well as the final one.
    const answered_run plain = run_with({"--iterations", "2100"});
    const answered_run checked = run_with({"--iterations", "2100", "--check-every", "1"});
    ASSERT_TRUE(answered(plain));
    ASSERT_TRUE(answered(checked));
    EXPECT_EQ(exit_status(checked), 0);
    // The comparison carries the test: a run that reports an error also ends with status 0 unless
    // --error-exitcode is given, so the status alone would not show a failed check.
    EXPECT_EQ(checked.out, plain.out);
}

} // namespace
} // namespace zo
