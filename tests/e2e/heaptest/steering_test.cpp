// Steering a run end to end: how often the loop dumps (--every), the random sequence (--seed),
// the status of a run that reported an error (--error-exitcode), a language file from anywhere
// (--lng) and the line that names the languages of a file that lacks the one asked for.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::answered;
using testing::program_folder;
using testing::program_run;
using testing::run_with;
using testing::temp_folder;

const std::string shipped = std::string(ZO_SOURCE_DIR) + "/errors.lng";
const std::string damaged = "#English\n[range_error]\nEnglish: \"x\" \"y\"\n";

// The text output without the loop dumps whose iteration `drop` picks: each is a blank line, its
// "after N iterations" line, one header line and its node lines.
template <class Drop> std::string without_loop_dumps(const std::string& out, Drop drop) {
    std::istringstream lines(out);
    std::vector<std::string> kept;
    enum { keeping, after_line, node_lines } state = keeping;
    for (std::string line; std::getline(lines, line);) {
        unsigned long long n = 0;
        const bool node = line.size() > 3 && line[3] == ':';
        if (std::sscanf(line.c_str(), "after %llu iterations", &n) == 1 && drop(n)) {
            kept.pop_back(); // its blank line
            state = after_line;
        } else if (state == after_line) {
            state = node_lines; // the header line
        } else if (state == node_lines && !node) {
            state = keeping;
        }
        if (state == keeping) {
            kept.push_back(line);
        }
    }
    std::string text;
    for (const std::string& line : kept) {
        text += line + "\n";
    }
    return text;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++n;
    }
    return n;
}

// The dumps the loop makes every 4096 iterations are the very dumps of the default run at those
// iterations; the views make the same choice.
TEST(HeaptestSteeringTest, EveryChoosesWhichLoopDumpsArePrinted) {
    const program_run plain = run_with({"--iterations", "10000"});
    const program_run every = run_with({"--iterations", "10000", "--every", "4096"});
    ASSERT_TRUE(answered(plain));
    ASSERT_TRUE(answered(every));
    EXPECT_EQ(every.exit_status(), 0);
    EXPECT_EQ(count_of(every.output, "\nafter "), 3u); // 0, 4096 and 8192
    EXPECT_EQ(every.output, without_loop_dumps(plain.output, [](auto n) { return n % 4096 != 0; }));

    const program_run json = run_with({"--iterations", "10000", "--every", "4096", "--json"});
    EXPECT_EQ(count_of(json.output, R"("dump":"iteration")"), 3u);
    const program_run summary = run_with({"--iterations", "10000", "--every", "4096", "--summary"});
    EXPECT_EQ(count_of(summary.output, "\nsummary: "), 5u); // start, three loop dumps, final
}

// With 0 the loop prints nothing: the dump as the language file left it, then the final dump.
TEST(HeaptestSteeringTest, EveryZeroLeavesTheFirstAndTheFinalDump) {
    const program_run plain = run_with({"--iterations", "5000"});
    const program_run none = run_with({"--iterations", "5000", "--every", "0"});
    ASSERT_TRUE(answered(none));
    EXPECT_EQ(none.exit_status(), 0);
    EXPECT_EQ(none.output.find("after "), std::string::npos);
    EXPECT_EQ(count_of(none.output, "free list at "), 2u);
    EXPECT_EQ(none.output, without_loop_dumps(plain.output, [](auto) { return true; }));
    EXPECT_TRUE(testing::ends_with_final_dump(none.output));

    const program_run json = run_with({"--iterations", "5000", "--every", "0", "--json"});
    EXPECT_EQ(count_of(json.output, "\n"), 2u);
    EXPECT_NE(json.output.find(R"("dump":"start")"), std::string::npos);
    EXPECT_NE(json.output.find(R"("dump":"final")"), std::string::npos);
}

// The fixed seed is 11: naming it changes no byte; another seed gives other bytes, the same each
// time.
TEST(HeaptestSteeringTest, TheSeedChoosesTheSequenceAndTheSameSeedTheSameBytes) {
    const std::vector<std::string> run = {"--iterations", "3000"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), run.begin(), run.end());
        const program_run r = run_with(more);
        EXPECT_EQ(r.exit_status(), 0);
        return r.output;
    };
    const std::string plain = with({});
    EXPECT_EQ(with({"--seed", "11"}), plain);
    const std::string other = with({"--seed", "12345"});
    EXPECT_NE(other, plain);
    EXPECT_EQ(with({"--seed=12345"}), other);
    // The start dump comes before the first draw.
    const auto first_dump = [](const std::string& out) {
        return out.substr(0, out.find("after "));
    };
    EXPECT_EQ(first_dump(other), first_dump(plain));
}

// A damaged language file is reported as ever; the status is the one asked for, in both views,
// and 0 turns the option off.
TEST(HeaptestSteeringTest, TheErrorExitcodeIsTheStatusOfARunThatReportedAnError) {
    for (const char* view : {"--glyphs=never", "--json"}) {
        temp_folder folder;
        folder.write("errors.lng", damaged);
        const program_run plain = run_with(folder.path(), {view});
        const program_run chosen = run_with(folder.path(), {view, "--error-exitcode", "3"});
        const program_run off = run_with(folder.path(), {view, "--error-exitcode", "0"});
        ASSERT_TRUE(answered(chosen)) << view;
        EXPECT_EQ(plain.exit_status(), 0) << view;
        EXPECT_EQ(chosen.exit_status(), 3) << view;
        EXPECT_EQ(off.exit_status(), 0) << view;
        EXPECT_EQ(off.output, plain.output) << view;
        EXPECT_EQ(chosen.output, plain.output) << view;
        EXPECT_NE(chosen.output.find("NoComma"), std::string::npos) << view;
        EXPECT_EQ(chosen.errors, "") << view;
    }
    const program_run clean = run_with({"--iterations", "100", "--error-exitcode", "3"});
    EXPECT_EQ(clean.exit_status(), 0);
}

// --lng reads a file of another folder, under any name, in place of errors.lng, which is then
// never read: its errors are reported as those of errors.lng are, and nothing falls back.
TEST(HeaptestSteeringTest, TheLanguageFileComesFromAnotherFolder) {
    temp_folder here;
    here.write("errors.lng", damaged); // never read with --lng
    temp_folder elsewhere;
    std::filesystem::copy_file(shipped, elsewhere.path() / "texts-of-mine.lng");
    elsewhere.write("damaged.lng", damaged);
    const std::string good = (elsewhere.path() / "texts-of-mine.lng").string();

    const program_run loaded = run_with(here.path(), {"--lng", good, "--iterations", "100"});
    ASSERT_TRUE(answered(loaded));
    EXPECT_EQ(loaded.exit_status(), 0);
    EXPECT_EQ(loaded.output.find("error report"), std::string::npos);
    EXPECT_NE(loaded.output.find("language file"), std::string::npos);
    EXPECT_TRUE(testing::ends_with_final_dump(loaded.output));
    const program_run german =
        run_with(here.path(), {"--lng", good, "--language", "Deutsch", "--iterations", "100"});
    EXPECT_EQ(german.output.find("error report"), std::string::npos);

    // A damaged file: the report that errors.lng with the same bytes gives.
    const program_run broken =
        run_with(here.path(), {"--lng", (elsewhere.path() / "damaged.lng").string()});
    EXPECT_EQ(broken.output, run_with(here.path(), {}).output);

    // A file that cannot be read: a report naming it, with the chosen status.
    const struct {
        std::string path;
        std::string reason;
    } unreadable[] = {
        {(elsewhere.path() / "missing.lng").string(), "no such file or directory"},
        {elsewhere.path().string(), "not a regular file"},
        {(elsewhere.path() / "huge.lng").string(), "file of 65535 bytes or more"},
    };
    elsewhere.write("huge.lng", "#English\n" + std::string(70000, '%'));
    for (const auto& c : unreadable) {
        const program_run run = run_with(here.path(), {"--lng", c.path, "--error-exitcode", "4"});
        ASSERT_TRUE(answered(run)) << c.path;
        EXPECT_EQ(run.exit_status(), 4) << c.path;
        EXPECT_EQ(run.output, "12345678901234567890\n\x10"
                              "error report:  program location test\\texts(40)\n"
                              "error caught in test block\n"
                              "cannot read the language file '" +
                                  c.path + "': " + c.reason + "\n")
            << c.path;
    }
}

// The report of a language the file does not list stays; one line on standard error follows,
// naming the language and the file's.
TEST(HeaptestSteeringTest, AnUnlistedLanguageIsNamedWithTheLanguagesOfTheHeader) {
    temp_folder here;
    const program_run run =
        run_with(here.path(), {"--lng", shipped, "--language", "Klingon", "--json"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_NE(run.output.find("LangNotListed"), std::string::npos);
    EXPECT_EQ(run.errors, "heaptest: language 'Klingon' is not in '" + shipped +
                              "', whose header declares English, Deutsch\n");
}

// Without errors.lng in the folder the report stays as it is; one line on standard error follows,
// naming --lng with the installed copy. A language file of --lng that is missing gets none: its
// report names it already.
TEST(HeaptestSteeringTest, AMissingLanguageFileIsFollowedByTheInstalledCopysPath) {
    temp_folder here;
    const program_run run = run_with(here.path(), {"--glyphs=never"});
    ASSERT_TRUE(answered(run));
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_EQ(run.output, "12345678901234567890\n\x10"
                          "error report:  program location file\\primio(119)\n"
                          "error caught in test block\n"
                          "fileIO error  file errors.lng\ndiagnostic Open\n\n");
    EXPECT_EQ(run.errors, "heaptest: no errors.lng in the current folder; read the installed copy "
                          "with --lng " ZO_INSTALLED_LNG "\n");
    const program_run named = run_with(here.path(), {"--lng", "missing.lng"});
    EXPECT_EQ(named.errors, "");
}

// A name the user gave comes back with its control bytes escaped, on standard output (the
// report of a language file that cannot be read) as on standard error (an unknown option), a
// bidirectional control (U+202E) among them.
TEST(HeaptestSteeringTest, EchoedNamesHaveTheirControlBytesEscaped) {
    const program_run file = run_with({"--lng", "x\x1b[2J\a\xe2\x80\xae.lng", "--glyphs=never"});
    EXPECT_NE(file.output.find("'x\\x1b[2J\\a\\xe2\\x80\\xae.lng'"), std::string::npos)
        << file.output;
    EXPECT_EQ(file.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(file.output.find('\a'), std::string::npos);
    const program_run option = run_with({"--\x1b]0;title\a"});
    EXPECT_EQ(option.exit_status(), 2);
    EXPECT_EQ(option.errors,
              "heaptest: unknown option '--\\x1b]0;title\\a' (see heaptest --help)\n");
}

} // namespace
} // namespace zo
