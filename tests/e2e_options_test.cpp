// The program's command line end to end: --help and --version answer on standard output with
// status 0, a bad command line is refused on standard error with status 2, and none of them
// starts the stress test.
#include "program_runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace zo {
namespace {

using testing::program_folder;

struct answered_run {
    std::string out;
    std::string err;
    int status = -1;     // the wait status
    bool killed = false; // it ran on (flooding its output or hanging) and was killed
};

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program with `arguments` in a folder that holds the shipped language file, standard
// output and error going to files there. A program that starts the stress test instead of
// answering floods its output; it is killed once that passes a megabyte or after ten seconds.
answered_run run_with(const std::vector<std::string>& arguments) {
    const program_folder f;
    const std::filesystem::path out = f.folder.path() / "out";
    const std::filesystem::path err = f.folder.path() / "err";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        if (::chdir(f.folder.path().c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(ZO_HEAPTEST_PATH)};
        for (const std::string& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(ZO_HEAPTEST_PATH, argv.data());
        ::_exit(127);
    }
    answered_run run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(child, &run.status, WNOHANG) == 0) {
        std::error_code not_yet;
        const bool flooding = std::filesystem::exists(out, not_yet) &&
                              std::filesystem::file_size(out, not_yet) > (1u << 20);
        if (flooding || std::chrono::steady_clock::now() > deadline) {
            run.killed = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.out = contents(out);
    run.err = contents(err);
    return run;
}

int exit_status(const answered_run& run) {
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

// Whether the program answered and ended by itself; its output is then short enough to show.
::testing::AssertionResult answered(const answered_run& run) {
    if (run.killed) {
        return ::testing::AssertionFailure() << "it ran on and was killed; its output began\n"
                                             << run.out.substr(0, 300);
    }
    return ::testing::AssertionSuccess();
}

TEST(EndToEndOptionsTest, HelpPrintsTheUsageOnStandardOutput) {
    const answered_run run = run_with({"--help"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(exit_status(run), 0);
    EXPECT_EQ(run.out.rfind("Usage: heaptest [--iterations N] [--help] [--version]\n", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("\n  --version  "), std::string::npos);
    EXPECT_EQ(run.out.find("12345678901234567890"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(EndToEndOptionsTest, VersionPrintsTheProjectVersion) {
    const answered_run run = run_with({"--version"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(exit_status(run), 0);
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
    const std::vector<std::vector<std::string>> forms = {{"--iterations=2048"},
                                                         {"--iterations", "2048"}};
    for (const std::vector<std::string>& arguments : forms) {
        const std::string form = ::testing::PrintToString(arguments);
        const answered_run run = run_with(arguments);
        ASSERT_TRUE(answered(run)) << form;
        EXPECT_EQ(exit_status(run), 0) << form;
        ASSERT_EQ(run.out.compare(0, start.size(), start), 0) << form;
        EXPECT_EQ(run.out.find("\nafter 2048 iterations\n"), std::string::npos) << form;
        EXPECT_EQ(run.out.find("free list at ", start.size()), start.size()) << form;
        EXPECT_TRUE(testing::ends_with_final_dump(run.out)) << form;
    }
}

} // namespace
} // namespace zo
