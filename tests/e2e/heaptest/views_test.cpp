// The views the options add to the program, end to end: the summary line, the language, the map
// and page files and their bad values. The JSON output and the map's picture are checked against
// their schema and as XML by check_views.py, the page's data by check_page.py.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <vector>

#include <sys/resource.h>

namespace zo {
namespace {

using testing::answered;
using testing::contents;
using testing::program_folder;
using testing::program_run;
using testing::run_with;

// What a summary line says, and what its dump adds up to.
struct heap_figures {
    long in_use_blocks = 0, in_use_bytes = 0, free_blocks = 0, free_bytes = 0, largest = 0,
         ring = 0, spare = 0;
    bool operator==(const heap_figures&) const = default;
};

heap_figures figures_of_summary(const std::string& line) {
    heap_figures f;
    long lowest = 0;
    double fragmentation = 0;
    const int read = std::sscanf(line.c_str(),
                                 "summary: in use %ld blocks %ld bytes, free %ld blocks %ld bytes, "
                                 "largest %ld, fragmentation %lf, ring %ld, spare %ld (lowest %ld)",
                                 &f.in_use_blocks, &f.in_use_bytes, &f.free_blocks, &f.free_bytes,
                                 &f.largest, &fragmentation, &f.ring, &f.spare, &lowest);
    EXPECT_EQ(read, 9) << line;
    EXPECT_LE(lowest, f.spare) << line;
    return f;
}

// The node lines of a dump: "  3: 2a6c2 +     58 ..." with address, status and size.
heap_figures figures_of_dump(const std::vector<std::string>& node_lines) {
    heap_figures f;
    for (const std::string& line : node_lines) {
        std::istringstream fields(line.substr(4));
        std::string address, status;
        long size = 0;
        fields >> address >> status >> size;
        if (status == "+") {
            ++f.in_use_blocks;
            f.in_use_bytes += size;
        } else {
            ++f.free_blocks;
            f.free_bytes += size;
            f.largest = std::max(f.largest, size);
        }
        ++f.ring;
    }
    f.spare = 500 - f.ring;
    return f;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every dump is followed by its summary line, whose figures are the dump's own; without the
// summary lines the output is the plain run's, byte for byte.
TEST(HeaptestViewsTest, ASummaryLineFollowsEveryDumpAndAddsItUp) {
    const program_run plain = run_with({"--iterations", "3000"});
    const program_run summary = run_with({"--iterations", "3000", "--summary"});
    ASSERT_TRUE(answered(summary));
    EXPECT_EQ(summary.exit_status(), 0);
    std::string without_summaries;
    std::vector<std::string> node_lines;
    int summaries = 0;
    for (const std::string& line : lines_of(summary.output)) {
        if (line.rfind("summary: ", 0) == 0) {
            EXPECT_EQ(figures_of_summary(line), figures_of_dump(node_lines)) << line;
            ++summaries;
            continue;
        }
        if (line.rfind("free list at ", 0) == 0) {
            node_lines.clear();
        } else if (line.size() > 4 && line[3] == ':') {
            node_lines.push_back(line);
        }
        without_summaries += line + "\n";
    }
    EXPECT_EQ(summaries, 5); // start, after 0, 1024 and 2048 iterations, final
    EXPECT_EQ(without_summaries, plain.output);
    EXPECT_NE(summary.output.find("; comments (blocks/bytes): language file "), std::string::npos);
}

// The shipped file's German texts load as its English ones do, English being the default; the
// heap holds other texts, so the first dump differs. A language the file does not list fails the
// load, reported as any failed load is; then one line on standard error names the language and
// those the header declares.
TEST(HeaptestViewsTest, TheLanguageChoosesTheTextsTheFileLoads) {
    const auto first_dump = [](const std::vector<std::string>& arguments) {
        const program_run run = run_with(arguments);
        EXPECT_EQ(run.exit_status(), 0);
        EXPECT_EQ(run.output.find("error report"), std::string::npos);
        return run.output.substr(0, run.output.find("\nafter 0 iterations\n"));
    };
    const std::string plain = first_dump({"--iterations", "1"});
    EXPECT_EQ(first_dump({"--iterations", "1", "--language", "English"}), plain);
    EXPECT_NE(first_dump({"--iterations", "1", "--language", "Deutsch"}), plain);

    const program_run klingon = run_with({"--language", "Klingon"});
    ASSERT_TRUE(answered(klingon));
    EXPECT_EQ(klingon.exit_status(), 0);
    EXPECT_EQ(
        klingon.output,
        "12345678901234567890\n"
        "\x10"
        "error report:  program location otherlib\\parser(118)\n"
        "error caught in test block\n"
        "line 39, col 1\n"
        "LangNotListed\n"
        "\"[unknown error]         % the name of an error code that has no name of its own\"\n");
    EXPECT_EQ(klingon.errors, "heaptest: language 'Klingon' is not in 'errors.lng', whose header "
                              "declares English, Deutsch\n");
}

// A map file that cannot be created stops the program before the test starts.
TEST(HeaptestViewsTest, AMapFileThatCannotBeCreatedIsRefusedWithStatusTwo) {
    const struct {
        std::vector<std::string> arguments;
        std::string complaint;
    } cases[] = {
        {{"--map", "no/such/folder/map.svg"},
         "cannot create the map file 'no/such/folder/map.svg': No such file or directory"},
        {{"--map", "."}, "cannot create the map file '.': Is a directory"},
        {{"--map", "no/\x1b[2J/m.svg"},
         "cannot create the map file 'no/\\x1b[2J/m.svg': No such file or directory"},
        {{"--map", "/dev/null"}, "cannot create the map file '/dev/null': Not a regular file"},
        {{"--map", "m.svg", "--html", "no/such/folder/page.html"},
         "cannot create the page file 'no/such/folder/page.html': No such file or directory"},
        {{"--html", "errors.lng"},
         "cannot create the page file 'errors.lng': it is the language file"},
    };
    for (const auto& c : cases) {
        const program_run run = run_with(c.arguments);
        ASSERT_TRUE(answered(run)) << c.complaint;
        EXPECT_EQ(run.exit_status(), 2) << c.complaint;
        EXPECT_EQ(run.output, "") << c.complaint;
        EXPECT_EQ(run.errors, "heaptest: " + c.complaint + "\n");
    }
}

// The map and the page are written as the program ends, whatever ended it, and change nothing of
// the output.
TEST(HeaptestViewsTest, TheMapAndThePageAreWrittenAsTheProgramEnds) {
    const program_run plain = run_with({"--iterations", "5000"});
    const program_folder f;
    const program_run mapped =
        run_with(f.folder.path(), {"--iterations", "5000", "--map", "m.svg", "--html", "p.html"});
    ASSERT_TRUE(answered(mapped));
    EXPECT_EQ(mapped.exit_status(), 0);
    EXPECT_EQ(mapped.output, plain.output);
    EXPECT_EQ(mapped.errors, "");
    const std::string svg = contents(f.folder.path() / "m.svg");
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    const std::string page = contents(f.folder.path() / "p.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");

    // No language file: the run ends with its error report, before any dump.
    const testing::temp_folder empty;
    const program_run failed = run_with(empty.path(), {"--map", "m.svg", "--html", "p.html"});
    EXPECT_EQ(failed.exit_status(), 0);
    EXPECT_NE(failed.output.find("fileIO error  file errors.lng"), std::string::npos);
    EXPECT_NE(contents(empty.path() / "m.svg").find("before its first dump"), std::string::npos);
    EXPECT_NE(contents(empty.path() / "p.html").find(R"("report":"\u25baerror report:  program )"),
              std::string::npos);
}

// The page is put in place as the map is: a write that the file-size limit stops leaves the page
// that was there, and is status 1 after the whole output; the map beside it is still written.
TEST(HeaptestViewsTest, APageThatCannotBeWrittenLeavesTheOldOneInPlace) {
    const program_folder f;
    f.folder.write("page.html", "an earlier page\n");
    const program_run run = testing::run(
        {.folder = f.path(),
         .arguments = {"--iterations", "20000", "--map", "map.svg", "--html", "page.html"},
         .child_setup =
             [] {
                 ::signal(SIGXFSZ, SIG_IGN);
                 const rlimit small{100000, 100000}; // the map fits, the page does not
                 ::setrlimit(RLIMIT_FSIZE, &small);
             },
         .time_limit = testing::watchdog_limit});
    EXPECT_TRUE(run.exited_with(1)) << run.status;
    EXPECT_TRUE(testing::ends_with_final_dump(run.output));
    EXPECT_EQ(run.errors, "heaptest: cannot write the page file 'page.html': File too large\n");
    EXPECT_EQ(contents(f.folder.path() / "page.html"), "an earlier page\n");
    const std::string svg = contents(f.folder.path() / "map.svg");
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

} // namespace
} // namespace zo
