// lngcheck end to end: the built program run on fixture files (fixtures/), with its whole
// output compared to the golden text beside each fixture and its exit status checked.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zo {
namespace {

const std::filesystem::path fixtures = ZO_LNGCHECK_FIXTURES;

using testing::program_run;

// Runs lngcheck with `arguments` in the fixtures' folder.
program_run run_lngcheck(const std::vector<std::string>& arguments) {
    return testing::run({.program = ZO_LNGCHECK_PATH, .folder = fixtures, .arguments = arguments});
}

std::string golden(const std::string& name) {
    return testing::contents(fixtures / name);
}

// Every kind of finding, as lines and as JSON, with the status it gives.
TEST(LngcheckTest, FindingsMatchTheirGoldenOutputAndStatus) {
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
        {{"english.lng"}, "english.out", 1},
        {{"escape.lng"}, "escape.out", 0},
        {{"--strict", "escape.lng"}, "escape.out", 1},
        {{"undeclared.lng"}, "undeclared.out", 1},
        {{"crlf.lng"}, "crlf.out", 0},
    };
    for (const auto& c : cases) {
        const program_run run = run_lngcheck(c.arguments);
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(run.output, golden(c.expected));
        EXPECT_EQ(run.exit_status(), c.status);
        EXPECT_EQ(run.errors, "");
    }
}

TEST(LngcheckTest, TheExampleHeaderErrorReadsAsAnEditorExpectsIt) {
    const program_run run = run_lngcheck({"header.lng"});
    EXPECT_EQ(run.output, "header.lng:1:10: error: a comma is expected here (NoComma, code 17)\n"
                          "#English German\n"
                          "         ^\n");
}

TEST(LngcheckTest, TheShippedFileIsCleanForEachLanguageEvenWhenStrict) {
    const std::string shipped = "../../../../errors.lng";
    const std::string english = shipped + ": English: 19 of 19 sets used, 114 of 114 elements "
                                          "translated; 0 errors, 0 warnings, 0 notes\n";
    const std::string german = shipped + ": Deutsch: 19 of 19 sets used, 114 of 114 elements "
                                         "translated; 0 errors, 0 warnings, 0 notes\n";
    program_run run = run_lngcheck({"--strict", shipped});
    EXPECT_EQ(run.output, english + german);
    EXPECT_EQ(run.exit_status(), 0);
    run = run_lngcheck({"--language", "Deutsch", "--language=Deutsch", shipped});
    EXPECT_EQ(run.output, german);
    EXPECT_EQ(run.exit_status(), 0);
    run = run_lngcheck({"--language", "Latin", "--language", "English", shipped});
    EXPECT_EQ(run.output,
              shipped + ": error: language \"Latin\" is not declared by the header\n" + english);
    EXPECT_EQ(run.exit_status(), 1);
}

TEST(LngcheckTest, AFileThatCannotBeReadIsAnError) {
    const program_run missing = run_lngcheck({"missing.lng"});
    EXPECT_EQ(missing.output,
              "missing.lng: error: cannot read the file: no such file or directory\n");
    EXPECT_EQ(missing.exit_status(), 1);
    const program_run folder = run_lngcheck({"--", "."});
    EXPECT_EQ(folder.output, ".: error: cannot read the file: not a regular file\n");
    EXPECT_EQ(folder.exit_status(), 1);
}

// Without --language the file is also checked for English, which the program loads by default:
// a header without it fails where, and with the code, the program's own load fails.
TEST(LngcheckTest, TheEnglishRuleFailsWhereTheProgramFails) {
    testing::temp_folder folder;
    std::filesystem::copy_file(fixtures / "english.lng", folder.path() / "errors.lng");
    const testing::program_run program = testing::run({.folder = folder.path()});
    EXPECT_NE(program.output.find("line 3, col 1\nLangNotListed\n"), std::string::npos)
        << program.output;
    EXPECT_TRUE(run_lngcheck({"english.lng"})
                    .output.starts_with("english.lng:3:1: error: the header does not declare "
                                        "this language (LangNotListed, code 19) [English]\n"));
    EXPECT_EQ(run_lngcheck({"--language", "Deutsch", "english.lng"}).exit_status(), 0);
}

// The command lines: each option, each bad value, with its status; the usage fits 80 columns, and
// a usage error is one line on standard error, in the form heaptest gives it.
TEST(LngcheckTest, EachCommandLineGivesItsOutcomeAndStatus) {
    const std::string usage = run_lngcheck({"--help"}).output;
    EXPECT_TRUE(usage.starts_with("Usage: lngcheck [--language NAME]... [--strict] [--json] "
                                  "[--] FILE\n"))
        << usage;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line; // fits a terminal of 80 columns
    }
    const auto refused = [](const std::string& complaint) {
        return "lngcheck: " + complaint + " (see lngcheck --help)\n";
    };
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string output_begins;
        std::string errors;
    } cases[] = {
        {{"-h"}, 0, usage, ""},
        {{"--version"},
         0,
         "lngcheck " ZO_VERSION "\nCopyright (C) 2027 zoheap; MIT License (see the file LICENSE)\n",
         ""},
        {{"--strict", "--json", "--language", "English", "sets.lng"}, 1, "{\n", ""},
        {{"--", "sets.lng"}, 0, "sets.lng:", ""},
        {{}, 2, "", refused("no FILE given")},
        {{"--strict"}, 2, "", refused("no FILE given")},
        {{"--bogus", "sets.lng"}, 2, "", refused("unknown option '--bogus'")},
        {{"-x", "sets.lng"}, 2, "", refused("unknown option '-x'")},
        {{"--\x1b[2J", "sets.lng"}, 2, "", refused("unknown option '--\\x1b[2J'")},
        {{"--language"}, 2, "", refused("option '--language' needs a language NAME")},
        {{"--language=", "sets.lng"},
         2,
         "",
         refused("option '--language' needs a language NAME, not ''")},
        {{"--json=1", "sets.lng"}, 2, "", refused("option '--json' takes no value")},
        {{"sets.lng", "caret.lng"}, 2, "", refused("unexpected argument 'caret.lng'")},
        {{"--", "--json"}, 1, "--json: error: cannot read the file", ""},
    };
    for (const auto& c : cases) {
        const program_run run = run_lngcheck(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(run.exit_status(), c.status);
        if (c.output_begins.empty()) {
            EXPECT_EQ(run.output, "");
        } else {
            EXPECT_TRUE(run.output.starts_with(c.output_begins)) << run.output;
        }
        EXPECT_EQ(run.errors, c.errors);
    }
}

// A file name is shown as the file's texts are, its control bytes escaped, so that no name can
// work the terminal or reorder the line (U+202E, the right-to-left override).
TEST(LngcheckTest, AFileNameHasItsControlBytesEscaped) {
    testing::temp_folder folder;
    const std::string name = "x\x1b[2J\a\xe2\x80\xae.lng";
    folder.write(name, "#English\n[range_error]\nEnglish: \"index %d\"\n");
    const program_run run = run_lngcheck({(folder.path() / name).string()});
    const std::string shown = (folder.path() / "x\\x1b[2J\\a\\xe2\\x80\\xae.lng").string();
    EXPECT_TRUE(run.output.starts_with(shown + ": note: ")) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.output.find('\a'), std::string::npos);
    EXPECT_NE(run.output.find("\n" + shown + ": English: "), std::string::npos);
}

} // namespace
} // namespace zo
