// lngcheck end to end: the built program run on fixture files (tests/lngcheck), with its whole
// output compared to the golden text beside each fixture and its exit status checked.
#include "program_runner.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zo {
namespace {

// Starts the built lngcheck as a child process for each run and checks what it printed and how it
// ended. run_lngcheck forks, points the child's standard streams at two pipes and gathers both
// outputs and the status into a lngcheck_run, which the tests compare with golden files or with
// texts written out in place. The runs share only this folder: it is the child's working directory
// and the place golden reads from.
const std::filesystem::path fixtures = ZO_LNGCHECK_FIXTURES;

struct lngcheck_run {
    std::string output;
    std::string errors;
    int status = -1; // the exit status, or -1 when the program did not exit
};

// Reads until end of file, which a pipe reports only once each copy of its write end is closed;
// the caller therefore closes its own write ends first, or this would wait forever. A read error
// other than EINTR also ends the loop, with the bytes gathered so far.
std::string read_all(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal arrived before any byte was read; trying again keeps the output from being cut
        // short.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// Runs lngcheck with `arguments` in the fixtures' folder. Its outputs are small enough for the
// pipes to hold, so standard output is read to its end before standard error.
lngcheck_run run_lngcheck(const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
        std::abort();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Descriptors 1 and 2 now refer to the pipes, so the four originals are surplus and would
        // otherwise stay open in the program started below.
        for (const int fd : {out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        // Changing folder in the child leaves the test's own working directory alone and lets the
        // arguments, and so the file names in the output, stay relative. The codes 126 and 127
        // differ from the 0, 1 and 2 the tests expect, so a failed start shows up as a wrong
        // status.
        if (::chdir(fixtures.c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(ZO_LNGCHECK_PATH, testing::c_texts(ZO_LNGCHECK_PATH, arguments).data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    lngcheck_run run;
    run.output = read_all(out[0]);
    run.errors = read_all(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    // Waiting comes after reading: the child has closed its outputs by then, and the wait reaps it
    // and yields its status.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status; -1 matches none of the expected values.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A file that cannot be opened gives an empty string, so the comparison fails against any output
// that is not empty.
std::string golden(const std::string& name) {
    std::ifstream in(fixtures / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every kind of finding, as lines and as JSON, with the status it gives.
TEST(LngcheckEndToEndTest, FindingsMatchTheirGoldenOutputAndStatus) {
    // The two sets.lng rows that share sets.out show that --strict changes the status from 0 to 1
    // but not the text.
    const struct {
        std::vector<std::string> arguments;
        const char* expected;
        int status;
    } cases[] = {
        {{"header.lng"}, "header.out", 1},
        {{"--json", "header.lng"}, "header.json", 1},
        {{"caret.lng"}, "caret.out", 1},
        {{"--json", "caret.lng"}, "caret.json", 1},
        {{"sets.lng"}, "sets.out", 0},
        {{"--strict", "sets.lng"}, "sets.out", 1},
        {{"sets.lng", "--json"}, "sets.json", 0},
        {{"one_broken.lng"}, "one_broken.out", 1},
    };
    for (const auto& c : cases) {
        const lngcheck_run run = run_lngcheck(c.arguments);
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(run.output, golden(c.expected));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, "");
    }
}

TEST(LngcheckEndToEndTest, TheExampleHeaderErrorReadsAsAnEditorExpectsIt) {
    const lngcheck_run run = run_lngcheck({"header.lng"});
    // Column 10 counts from 1: '#' is 1, "English" takes 2 to 8, the space is 9 and 'G' is 10,
    // hence nine spaces before the caret.
    EXPECT_EQ(run.output, "header.lng:1:10: error: NoComma (code 17)\n"
                          "#English German\n"
                          "         ^\n");
}

TEST(LngcheckEndToEndTest, TheShippedFileIsCleanForEachLanguageEvenWhenStrict) {
    // Relative to the fixtures' folder, where the child runs, and repeated as given in the output.
    const std::string shipped = "../../errors.lng";
    const std::string english = shipped + ": English: 19 of 19 sets used, 114 of 114 elements "
                                          "translated; 0 errors, 0 warnings, 0 notes\n";
    const std::string german = shipped + ": Deutsch: 19 of 19 sets used, 114 of 114 elements "
                                         "translated; 0 errors, 0 warnings, 0 notes\n";
    lngcheck_run run = run_lngcheck({"--strict", shipped});
    EXPECT_EQ(run.output, english + german);
    EXPECT_EQ(run.status, 0);
    // Both spellings of the option name the same language, which is still reported once.
    run = run_lngcheck({"--language", "Deutsch", "--language=Deutsch", shipped});
    EXPECT_EQ(run.output, german);
    EXPECT_EQ(run.status, 0);
    // An undeclared language sets the status to 1 but does not stop the check of the next one.
    run = run_lngcheck({"--language", "Latin", "--language", "English", shipped});
    EXPECT_EQ(run.output,
              shipped + ": error: language \"Latin\" is not declared by the header\n" + english);
    EXPECT_EQ(run.status, 1);
}

TEST(LngcheckEndToEndTest, AFileThatCannotBeReadIsAnError) {
    const lngcheck_run missing = run_lngcheck({"missing.lng"});
    EXPECT_EQ(missing.output,
              "missing.lng: error: cannot read the file: no such file or directory\n");
    EXPECT_EQ(missing.status, 1);
    const lngcheck_run folder = run_lngcheck({"--", "."});
    EXPECT_EQ(folder.output, ".: error: cannot read the file: not a regular file\n");
    EXPECT_EQ(folder.status, 1);
}

TEST(LngcheckEndToEndTest, UsageErrorsGoToStandardErrorWithStatus2) {
    // Each problem is the text expected between "lngcheck: " and the usage.
    const struct {
        std::vector<std::string> arguments;
        const char* problem;
    } cases[] = {
        {{}, "no FILE given"},
        {{"--strict"}, "no FILE given"},
        {{"--bogus", "sets.lng"}, "unknown option '--bogus'"},
        {{"--language"}, "--language needs a NAME"},
        {{"sets.lng", "caret.lng"}, "more than one FILE given"},
    };
    for (const auto& c : cases) {
        const lngcheck_run run = run_lngcheck(c.arguments);
        SCOPED_TRACE(c.problem);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(run.errors.starts_with("lngcheck: " + std::string(c.problem) +
                                           "\nusage: lngcheck [--language NAME]... [--strict] "
                                           "[--json] FILE\n"))
            << run.errors;
    }
    const lngcheck_run help = run_lngcheck({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("usage: lngcheck")) << help.output;
    EXPECT_EQ(help.errors, "");
}

} // namespace
} // namespace zo
