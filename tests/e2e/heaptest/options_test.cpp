// The program's command line end to end: --help and --version answer on standard output with
// status 0, a bad command line is refused on standard error with status 2, and none of them
// starts the stress test.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::answered;
using testing::contents;
using testing::program_run;
using testing::run_with;

// The usage fits 80 columns and begins as lngcheck's does, with "Usage: ".
TEST(HeaptestOptionsTest, HelpPrintsTheUsageOnStandardOutput) {
    const program_run run = run_with({"--help"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(run.exit_status(), 0);
    // rfind with position 0 can match only at the very start, so this is a prefix test: 0 means
    // the output begins with the usage line, and a usage line further down counts as npos.
    EXPECT_EQ(run.output.rfind(
                  "Usage: heaptest [--iterations N] [--every N] [--seed N] [--language NAME]\n", 0),
              0u)
        << run.output;
    // getline drops the newline, so the size below is that of the text alone. It counts bytes, so
    // a character of several UTF-8 bytes would use up more than one of the 80.
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line; // fits a terminal of 80 columns
    }
    // Each entry is the text as the help prints it, value placeholder included, so renaming a
    // placeholder breaks the match. The last one, "--" with two blanks, finds the entry of the
    // bare "--": without the blanks, "--every" or any other long option would satisfy it.
    for (const char* option :
         {"--iterations N", "--every N", "--seed N", "--language NAME", "--lng FILE", "--summary",
          "--json", "--map FILE.svg", "--glyphs WHEN", "--error-exitcode N", "--check-every N",
          "-h, --help", "--version", "--  "}) {
        // The newline and two blanks in front tie the match to the start of an indented line; an
        // option merely mentioned in the usage line or within a description does not count.
        EXPECT_NE(run.output.find(std::string("\n  ") + option), std::string::npos) << option;
    }
    // The ruler is the first line a text run prints, so its absence shows that the stress test was
    // not started.
    EXPECT_EQ(run.output.find("12345678901234567890"), std::string::npos);
    EXPECT_EQ(run.errors, "");
}

TEST(HeaptestOptionsTest, VersionPrintsTheProjectVersion) {
    const program_run run = run_with({"--version"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(run.exit_status(), 0);
    // ZO_VERSION has to expand to a string literal, since it is joined with its neighbours at
    // compile time. The whole output is compared, so one more line would fail here.
    EXPECT_EQ(run.output, "heaptest " ZO_VERSION "\n"
                          "Copyright (C) 2027 zoheap; MIT License (see the file LICENSE)\n");
    EXPECT_EQ(run.errors, "");
}

// The program's command lines: each option, each bad value and each combination, with the
// status, the start of standard output ("" when there is none) and standard error. A usage error
// is one line on standard error and status 2, whatever is wrong; every argument it quotes has its
// control bytes escaped.
TEST(HeaptestOptionsTest, EachCommandLineGivesItsOutcomeAndStatus) {
    // Rows that append "\x10" keep it in a literal of its own: 'e' is a hex digit, and "\x10error"
    // would be read as the escape \x10e.
    const std::string ruler = "12345678901234567890\n";
    // Taken from the program itself, so the rows for -h and for --help with --version check only
    // that they print the same text; the wording is checked in the first test.
    const std::string usage = run_with({"--help"}).output;
    // Builds the whole line: refused("unknown option '-x'") gives "heaptest: unknown option '-x'
    // (see heaptest --help)" and a newline.
    const auto refused = [](const std::string& complaint) {
        return "heaptest: " + complaint + " (see heaptest --help)\n";
    };
    // Some rows fix how arguments combine. "--help stray" is refused although --help comes first,
    // so the rest of the line is still examined before help is answered. After "--" even "--help"
    // is a plain argument. --error-exitcode 9 leaves status 0 when nothing was reported, while 7
    // and 125 come back after an error report; 126 is past the limit.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out_begins;
        std::string err;
    } cases[] = {
        {{"-h"}, 0, usage, ""},
        {{"--help", "--version"}, 0, usage, ""},
        {{"--iterations", "0"}, 0, ruler, ""},
        {{"--iterations=0", "--"}, 0, ruler, ""},
        {{"--iterations", "0", "--every", "0", "--seed", "5", "--error-exitcode", "9"},
         0,
         ruler,
         ""},
        {{"--iterations", "0", "--language", "Deutsch", "--glyphs", "never", "--summary"},
         0,
         ruler,
         ""},
        {{"--iterations", "0", "--json"}, 0, "{\"kind\":\"dump\",\"ruler\":", ""},
        {{"--iterations", "0", "--check-every", "5"}, 0, ruler, ""},
        {{"--iterations", "0", "--map", "m.svg"}, 0, ruler, ""},
        {{"--iterations", "0", "--lng", "errors.lng"}, 0, ruler, ""},
        {{"--lng", "missing.lng"},
         0,
         ruler + "\x10"
                 "error report:",
         ""},
        {{"--lng", "missing.lng", "--error-exitcode", "7"},
         7,
         ruler + "\x10"
                 "error report:",
         ""},
        {{"--language", "Klingon", "--error-exitcode", "125"},
         125,
         ruler + "\x10"
                 "error report:",
         "heaptest: language 'Klingon' is not in 'errors.lng', whose header declares English, "
         "Deutsch\n"},
        {{"--bogus"}, 2, "", refused("unknown option '--bogus'")},
        {{"--bogus=1"}, 2, "", refused("unknown option '--bogus'")},
        {{"-x"}, 2, "", refused("unknown option '-x'")},
        {{"--\x1b[2J\x07"}, 2, "", refused("unknown option '--\\x1b[2J\\a'")},
        {{"stray"}, 2, "", refused("unexpected argument 'stray'")},
        {{"--help", "stray"}, 2, "", refused("unexpected argument 'stray'")},
        {{"--", "--help"}, 2, "", refused("unexpected argument '--help'")},
        {{"--version=2"}, 2, "", refused("option '--version' takes no value")},
        {{"--iterations"}, 2, "", refused("option '--iterations' needs a count of iterations")},
        {{"--iterations", "-5"},
         2,
         "",
         refused("option '--iterations' needs a count of iterations, not '-5'")},
        {{"--iterations=1e3"},
         2,
         "",
         refused("option '--iterations' needs a count of iterations, not '1e3'")},
        {{"--iterations", "1", "--iterations", "2"},
         2,
         "",
         refused("option '--iterations' is given twice")},
        {{"--every", "x"},
         2,
         "",
         refused("option '--every' needs a count of iterations, not "
                 "'x'")},
        {{"--seed", "0"},
         2,
         "",
         refused("option '--seed' needs a seed from 1 to 2147483646, not '0'")},
        {{"--error-exitcode", "126"},
         2,
         "",
         refused("option '--error-exitcode' needs an exit status from 0 to 125, not '126'")},
        {{"--lng"}, 2, "", refused("option '--lng' needs a file name")},
        {{"--language", "Deu tsch"},
         2,
         "",
         refused("option '--language' needs a language name of letters, digits, '_' and '$', not "
                 "'Deu tsch'")},
        {{"--glyphs", "yes"},
         2,
         "",
         refused("option '--glyphs' needs auto, always or never, not 'yes'")},
        {{"--map="}, 2, "", refused("option '--map' needs a file name, not ''")},
        {{"--html="}, 2, "", refused("option '--html' needs a file name, not ''")},
        {{"--check-every", "x"},
         2,
         "",
         refused("option '--check-every' needs a count of operations, not 'x'")},
        {{"--json", "--summary"},
         2,
         "",
         refused("options '--json' and '--summary' do not go together: every JSON dump carries "
                 "the statistics")},
        {{"--json", "--glyphs=always"},
         2,
         "",
         refused("options '--json' and '--glyphs=always' do not go together: the JSON text is "
                 "UTF-8 already")},
    };
    for (const auto& c : cases) {
        // The leading :: reaches GoogleTest's own namespace, whatever plain testing means inside
        // zo.
        const std::string line = ::testing::PrintToString(c.arguments);
        const program_run run = run_with(c.arguments);
        // A failure here leaves the test, and the remaining rows are not run; the EXPECT checks
        // below let the loop go on to the next row.
        ASSERT_TRUE(answered(run)) << line;
        EXPECT_EQ(run.exit_status(), c.status) << line;
        // An empty prefix is found at 0 in any text, so rows without output need the exact
        // comparison to prove anything.
        if (c.out_begins.empty()) {
            EXPECT_EQ(run.output, "") << line;
        } else {
            EXPECT_EQ(run.output.rfind(c.out_begins, 0), 0u) << line << "\n"
                                                             << run.output.substr(0, 200);
        }
        EXPECT_EQ(run.errors, c.err) << line;
    }
}

// The loop stops where a Ctrl-C after the last iteration would stop it: the output is the same
// start as ever, then at once the final dump.
TEST(HeaptestOptionsTest, IterationsEndTheStressLoopAsABreakWould) {
    const std::string start = contents(std::filesystem::path(ZO_GOLDEN_DIR) / "heaptest_start.txt");
    const std::vector<std::vector<std::string>> forms = {{"--iterations=2048"},
                                                         {"--iterations", "2048"}};
    for (const std::vector<std::string>& arguments : forms) {
        const std::string form = ::testing::PrintToString(arguments);
        const program_run run = run_with(arguments);
        ASSERT_TRUE(answered(run)) << form;
        EXPECT_EQ(run.exit_status(), 0) << form;
        // The two checks that start from start.size() make sense only if the output really begins
        // with this text, so a mismatch ends the test.
        ASSERT_EQ(run.output.compare(0, start.size(), start), 0) << form;
        // A longer run dumps after 2048 iterations; a count of 2048 ends the loop before that dump
        // is due.
        EXPECT_EQ(run.output.find("\nafter 2048 iterations\n"), std::string::npos) << form;
        // The search begins where the start text ends and must succeed at that same offset, so not
        // even a blank line may come between it and the final dump.
        EXPECT_EQ(run.output.find("free list at ", start.size()), start.size()) << form;
        EXPECT_TRUE(testing::ends_with_final_dump(run.output)) << form;
    }
}

// A sound heap passes every check as you go: the output is the same byte for byte.
TEST(HeaptestOptionsTest, CheckEveryLeavesTheOutputOfASoundRunAlone) {
    // 2100 goes past 2048, so the compared output includes the loop dumps after 0, 1024 and 2048
    // iterations as well as the first and final ones.
    const program_run plain = run_with({"--iterations", "2100"});
    const program_run checked = run_with({"--iterations", "2100", "--check-every", "1"});
    ASSERT_TRUE(answered(plain));
    ASSERT_TRUE(answered(checked));
    EXPECT_EQ(checked.exit_status(), 0);
    EXPECT_EQ(checked.output, plain.output);
}

} // namespace
} // namespace zo
