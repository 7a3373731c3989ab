// The PC's glyphs end to end: on a terminal (a pseudo-terminal here) whose locale is UTF-8 the
// program shows its bytes as the PC did, on another terminal in caret notation, and to a pipe as
// they are; --glyphs overrides the choice and --json is never rendered.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <termios.h>
#include <vector>

namespace zo {
namespace {

using testing::output_to;
using testing::program_run;
using testing::pseudo_terminal;
using testing::temp_folder;

// Runs the program in `folder` with `arguments` and only the environment `environment`, its
// standard output and error on a pseudo-terminal (output processing off, so a line end stays a
// line feed) or on pipes, and answers what it wrote. Standard input is /dev/null.
std::string run_shown(const std::filesystem::path& folder, output_to to,
                      const std::vector<std::string>& environment,
                      const std::vector<std::string>& arguments) {
    const pseudo_terminal terminal;
    terminal.keep_line_feeds();
    const program_run run = testing::run({.folder = folder,
                                          .arguments = arguments,
                                          .environment = environment,
                                          .output = to,
                                          .terminal = &terminal,
                                          .time_limit = std::chrono::seconds(10)});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    return run.output + run.errors;
}

const std::string ruler = "12345678901234567890\n";

// A language file whose last line has no closing quote: the report repeats that line, with a
// letter of code page 437, an escape sequence that would set a terminal's title, a bell and DEL.
const std::string hostile_file = "#English\n[a]\nEnglish: \"f\x81r \x1b]0;owned\x07\x7f";

std::string report_of(const std::string& triangle, const std::string& line) {
    return ruler + triangle +
           "error report:  program location otherlib\\parser(118)\n"
           "error caught in test block\n"
           "line 3, col 26\n"
           "No closing quote\n\"" +
           line + "\"\n";
}

const std::string as_written = report_of("\x10", "English: \"f\x81r \x1b]0;owned\x07\x7f");
const std::string in_glyphs = report_of("►", "English: \"für ←]0;owned•⌂");
const std::string in_carets = report_of("^P", "English: \"fM-^Ar ^[]0;owned^G^?");

TEST(HeaptestGlyphsTest, TheOutputAndTheLocaleChooseHowTheBytesAreShown) {
    if (!pseudo_terminal::available()) {
        GTEST_SKIP() << "no pseudo-terminal on this host";
    }
    temp_folder folder;
    folder.write("errors.lng", hostile_file);
    const std::vector<std::string> utf8 = {"LANG=C.UTF-8"};
    const struct {
        output_to to;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        const std::string& shown;
    } cases[] = {
        {output_to::terminal, utf8, {}, in_glyphs},
        {output_to::terminal, {"LC_ALL=", "LC_CTYPE=de_DE.utf8", "LANG=C"}, {}, in_glyphs},
        {output_to::terminal, {"LC_ALL=C", "LANG=C.UTF-8"}, {}, in_carets},
        {output_to::terminal, {}, {}, in_carets},
        {output_to::terminal, utf8, {"--glyphs=auto"}, in_glyphs},
        {output_to::terminal, utf8, {"--glyphs", "never"}, as_written},
        {output_to::terminal, {"LANG=C"}, {"--glyphs", "always"}, in_glyphs},
        {output_to::pipes, utf8, {}, as_written},
        {output_to::pipes, utf8, {"--glyphs", "auto"}, as_written},
        {output_to::pipes, utf8, {"--glyphs=never"}, as_written},
        {output_to::pipes, {}, {"--glyphs=always"}, in_glyphs},
    };
    for (const auto& c : cases) {
        const std::string output = run_shown(folder.path(), c.to, c.environment, c.arguments);
        EXPECT_EQ(output, c.shown)
            << (c.to == output_to::terminal ? "terminal " : "pipe ")
            << ::testing::PrintToString(c.environment) << ::testing::PrintToString(c.arguments);
    }
}

// The JSON lines escape every byte of a text that is not printable ASCII (DEL aside, which JSON
// allows): on a UTF-8 terminal they are the bytes a pipe gets.
TEST(HeaptestGlyphsTest, JsonLinesAreNeverRendered) {
    if (!pseudo_terminal::available()) {
        GTEST_SKIP() << "no pseudo-terminal on this host";
    }
    temp_folder folder;
    folder.write("errors.lng", hostile_file);
    const std::string on_terminal =
        run_shown(folder.path(), output_to::terminal, {"LANG=C.UTF-8"}, {"--json"});
    EXPECT_EQ(on_terminal, run_shown(folder.path(), output_to::pipes, {}, {"--json"}));
    EXPECT_NE(on_terminal.find("\\u001b]0;owned\\u0007\x7f\\\""), std::string::npos) << on_terminal;
}

// The shipped file in German with one text cut short: its line, in code page 437, is shown with
// its umlaut on a UTF-8 terminal and goes to a pipe as it is.
TEST(HeaptestGlyphsTest, GermanTextsShowTheirUmlautsOnAUtf8Terminal) {
    if (!pseudo_terminal::available()) {
        GTEST_SKIP() << "no pseudo-terminal on this host";
    }
    std::string damaged = testing::contents(std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng");
    const std::string intact = "Deutsch: \"kein Speicher frei f\x81r %ld Bytes\"";
    const std::size_t at = damaged.find(intact);
    ASSERT_NE(at, std::string::npos);
    damaged.erase(at + intact.size() - 1, 1);
    temp_folder folder;
    folder.write("errors.lng", damaged);
    const std::vector<std::string> german = {"--language", "Deutsch"};

    const std::string shown =
        run_shown(folder.path(), output_to::terminal, {"LANG=de_DE.UTF-8"}, german);
    EXPECT_EQ(shown.rfind(ruler + "►error report:  program location otherlib\\parser(118)\n", 0),
              0u)
        << shown;
    EXPECT_NE(shown.find("\n\"Deutsch: \"kein Speicher frei für %ld Bytes\"\n"), std::string::npos)
        << shown;

    const std::string piped =
        run_shown(folder.path(), output_to::pipes, {"LANG=de_DE.UTF-8"}, german);
    EXPECT_EQ(piped.rfind(ruler + "\x10" + "error report:", 0), 0u) << piped;
    EXPECT_NE(piped.find("\n\"Deutsch: \"kein Speicher frei f\x81r %ld Bytes\"\n"),
              std::string::npos)
        << piped;
}

} // namespace
} // namespace zo
