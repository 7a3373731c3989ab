// The program end to end with crafted language files: a broken or missing errors.lng is reported
// and the program still ends with status 0; a valid one is loaded into blocks of its own comment.
#include "support/deep_folder.hpp"
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zo {
namespace {

using testing::interrupt_at;
using testing::program_run;
using testing::temp_folder;

// The expected outputs below all begin with this line, whether or not the language file loads.
const std::string ruler = "12345678901234567890\n";

// Runs the program in a folder that holds `errors` as errors.lng, to its own end.
program_run run_with(const std::optional<std::string>& errors) {
    // The absent value leaves the folder without errors.lng, while an empty string creates an
    // empty file; the two lead to different reports. No watch is set to interrupt the run, so the
    // program must end by itself.
    temp_folder folder;
    if (errors) {
        folder.write("errors.lng", *errors);
    }
    return testing::run({.folder = folder.path()});
}

std::string caught(const std::string& location, const std::string& text) {
    // The control byte stands in a literal of its own because a hex escape takes in every hex
    // digit that follows: joined to "error", it would swallow the 'e'.
    return ruler + "\x10" + "error report:  program location " + location +
           "\nerror caught in test block\n" + text + "\n";
}

TEST(HeaptestLngfileTest, ABrokenLanguageFileIsReportedWithItsPositionAndLine) {
    struct {
        std::string file;
        std::string report;
    } const cases[] = {
        {"#English German\r\n[a]\r\nEnglish: 'x'\r\n",
         "line 1, col 10\nNoComma\n\"#English German\""},
        {"", "line 1, col 1\nNoStrings\n\"\""},
        {"#Deutsch\n[a]\nDeutsch: 'x'\n", "line 2, col 1\nLangNotListed\n\"[a]\""},
        {"#English, German\n[a]\nEnglish: 'x'\n",
         "line 1, col 17\nLangNotDeclared\n\"#English, German\""},
        {"#English\r[a]\r\rEnglish: 'x' 'y'\r",
         "line 1, col 28\nNoComma\n\"#English\r[a]\r\rEnglish: 'x' 'y'\""},
        {"#English\n[a]\nEnglish: \"x", "line 3, col 12\nNo closing quote\n\"English: \"x\""},
        {"#English\n[a]\nEnglish: 'x', 40000\n",
         "line 3, col 20\nOut of range\n\"English: 'x', 40000\""},
    };
    for (const auto& c : cases) {
        const program_run run = run_with(c.file);
        EXPECT_TRUE(run.exited_zero()) << c.file;
        // The whole output is compared, so a dump printed before or after the report would fail
        // the case.
        EXPECT_EQ(run.output, caught("otherlib\\parser(118)", c.report)) << c.file;
    }
}

TEST(HeaptestLngfileTest, AMissingLanguageFileIsReportedAsAFailedOpen) {
    const program_run run = run_with(std::nullopt);
    EXPECT_TRUE(run.exited_zero());
    EXPECT_EQ(run.output,
              caught("file\\primio(119)", "fileIO error  file errors.lng\ndiagnostic Open\n"));
}

TEST(HeaptestLngfileTest, TheLanguageFileIsReadInAFolderDeeperThanAHostPath) {
    temp_folder folder;
    testing::deep_folder deep(folder.path());
    deep.write("errors.lng", "");
    // The folder is given as "." because its full path would be too long to pass. The empty file's
    // NoStrings report, not a failed open, shows that the file was found and read.
    const program_run run = deep.from_inside([] { return testing::run({.folder = "."}); });
    EXPECT_TRUE(run.exited_zero());
    EXPECT_EQ(run.output, caught("otherlib\\parser(118)", "line 1, col 1\nNoStrings\n\"\""));
}

TEST(HeaptestLngfileTest, AValidLanguageFileLiesInBlocksCommentedLanguageFile) {
    temp_folder folder;
    folder.write("errors.lng", "#English\n[range_error]\nEnglish: 'index %d outside'\n");
    const std::string first_pass = "\nafter 0 iterations\n";
    const program_run run =
        testing::run({.folder = folder.path(), .watch = interrupt_at(first_pass)});
    EXPECT_TRUE(run.exited_zero());
    ASSERT_EQ(run.output.rfind(ruler + "free list at ", 0), 0u);
    // Cutting at the marker keeps the blocks of later dumps out of the counts.
    const std::string first_dump = run.output.substr(0, run.output.find(first_pass));
    std::size_t pool_objects = 0;
    std::size_t pool_blocks = 0;
    std::size_t from = 0;
    for (std::size_t end; (end = first_dump.find('\n', from)) != std::string::npos;
         from = end + 1) {
        const std::string line = first_dump.substr(from, end - from);
        if (line.size() > 13 && line.substr(line.size() - 13) == "language file") {
            // The padding belongs to the match: the size is right-aligned, so 518 cannot pass for
            // 18.
            pool_objects += line.find(" +     18 ") != std::string::npos ? 1 : 0;
            pool_blocks += line.find(" +   1032 ") != std::string::npos ? 1 : 0;
        }
    }
    EXPECT_EQ(pool_objects, 1u);
    EXPECT_EQ(pool_blocks, 1u);
}

} // namespace
} // namespace zo
