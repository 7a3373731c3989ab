// The map file among failures, end to end: a run killed at any moment or stopped by the host's
// file-size limit leaves the file at the map's path as it was or whole, never cut, and a view path
// that names the language file or another file of the run is refused before anything is read or
// written.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace zo {
namespace {

using testing::answered;
using testing::contents;
using testing::program_folder;
using testing::program_run;
using testing::run_with;
using testing::running_program;
using testing::watchdog_limit;

constexpr const char* old_map = "the map of an earlier run\n";

// Long enough for a map of half a megabyte, written at the end of a run of about 100 ms.
const std::vector<std::string> map_arguments = {"--iterations", "1000000", "--map", "map.svg"};
const std::vector<std::string> views_arguments = {"--iterations", "1000000", "--map",
                                                  "map.svg",      "--html",  "page.html"};

::testing::AssertionResult old_or_whole(const std::string& svg) {
    const std::string end = "</svg>\n";
    if (svg == old_map ||
        (svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0) == 0 &&
         svg.size() > end.size() && svg.compare(svg.size() - end.size(), end.size(), end) == 0)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "a cut map of " << svg.size() << " bytes, ending in '"
           << svg.substr(svg.size() - std::min<std::size_t>(svg.size(), 40)) << "'";
}

// The names in a folder besides the views and the language file: the temporary files left.
std::vector<std::string> others_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name != "map.svg" && name != "page.html" && name != "errors.lng") {
            names.push_back(name);
        }
    }
    return names;
}

// Files the program writes may not grow past 100,000 bytes, far below the map's size.
void limit_file_size() {
    const rlimit small{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &small);
}

// Each stop leaves the old map or a whole new one; a run that ends on its own or by a signal other
// than SIGKILL leaves no temporary file either. SIGINT and SIGTERM come twice, at random: the
// first ends the stress loop, the second often comes while the views are written.
TEST(HeaptestMapFileTest, AStoppedRunLeavesTheOldMapOrAWholeNewOne) {
    std::mt19937 random(std::random_device{}());
    const auto ended_by = [](int signal) {
        return [signal](const program_run& run, const std::filesystem::path& folder) {
            EXPECT_TRUE(run.killed_by(signal) || run.exited_with(0)) << run.status;
            EXPECT_EQ(others_in(folder), std::vector<std::string>{}) << signal;
        };
    };
    const struct {
        const char* stop;
        int rounds;
        std::function<void()> setup;
        int signal; // sent at a random moment and again soon after; 0: none
        std::vector<std::string> arguments;
        std::function<void(const program_run&, const std::filesystem::path&)> check;
    } cases[] = {
        {"SIGKILL at a random moment",
         24,
         {},
         SIGKILL,
         map_arguments,
         [](const program_run& run, const std::filesystem::path&) {
             EXPECT_TRUE(run.killed_by(SIGKILL) || run.exited_with(0)) << run.status;
         }},
        {"SIGINT at random moments", 24, {}, SIGINT, views_arguments, ended_by(SIGINT)},
        {"SIGTERM at random moments", 24, {}, SIGTERM, views_arguments, ended_by(SIGTERM)},
        {"the file-size limit, SIGXFSZ ending the run", 1, limit_file_size, 0, map_arguments,
         [](const program_run& run, const std::filesystem::path& folder) {
             EXPECT_TRUE(run.killed_by(SIGXFSZ)) << run.status;
             EXPECT_EQ(contents(folder / "map.svg"), old_map);
             EXPECT_EQ(others_in(folder), std::vector<std::string>{});
         }},
        // The write fails: the output is whole, then one line names the error, and the temporary
        // file is gone.
        {"the file-size limit, SIGXFSZ ignored", 1,
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             limit_file_size();
         },
         0, map_arguments,
         [](const program_run& run, const std::filesystem::path& folder) {
             EXPECT_TRUE(run.exited_with(1)) << run.status;
             EXPECT_TRUE(testing::ends_with_final_dump(run.output));
             EXPECT_EQ(run.errors,
                       "heaptest: cannot write the map file 'map.svg': File too large\n");
             EXPECT_EQ(contents(folder / "map.svg"), old_map);
             EXPECT_EQ(others_in(folder), std::vector<std::string>{});
         }},
    };
    for (const auto& c : cases) {
        const program_folder f;
        const std::filesystem::path& folder = f.folder.path();
        for (int round = 0; round < c.rounds; ++round) {
            f.folder.write("map.svg", old_map);
            std::filesystem::remove(folder / "page.html");
            const auto first =
                std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 100000);
            const auto second = first + std::chrono::microseconds(random() % 50000);
            int sent = 0;
            const program_run run = testing::run(
                {.folder = folder,
                 .arguments = c.arguments,
                 .child_setup = c.setup,
                 .watch =
                     [&](running_program& p) {
                         const auto now = std::chrono::steady_clock::now();
                         if (c.signal != 0 && sent < 2 && now >= (sent == 0 ? first : second)) {
                             ::kill(p.pid, c.signal);
                             ++sent;
                         }
                     },
                 .time_limit = watchdog_limit});
            ASSERT_FALSE(run.killed) << c.stop;
            c.check(run, folder);
            EXPECT_TRUE(old_or_whole(contents(folder / "map.svg"))) << c.stop;
        }
    }
}

// The program ended by its output, a pipe closed early (as `| head` closes it) or a full device,
// leaves no temporary file of its views.
TEST(HeaptestMapFileTest, AnEndByTheOutputLeavesNoTemporaryFile) {
    const struct {
        const char* end;
        std::function<void()> setup;
        std::function<void(running_program&)> watch;
    } cases[] = {
        {"a pipe closed early",
         {},
         [](running_program& p) {
             if (p.output.size() > 20000) {
                 p.close_output();
             }
         }},
        {"a full device",
         [] {
             const int full = ::open("/dev/full", O_WRONLY);
             ::dup2(full, 1);
             ::close(full);
         },
         {}},
    };
    for (const auto& c : cases) {
        const program_folder f;
        const program_run run =
            testing::run({.folder = f.folder.path(),
                          .arguments = {"--map", "map.svg", "--html", "page.html"},
                          .child_setup = c.setup,
                          .watch = c.watch,
                          .time_limit = watchdog_limit});
        ASSERT_FALSE(run.killed) << c.end;
        EXPECT_TRUE(run.killed_by(SIGPIPE) || run.exited_with(1)) << c.end << " " << run.status;
        EXPECT_EQ(others_in(f.folder.path()), std::vector<std::string>{}) << c.end;
    }
}

// The language file is found as the program opens it: in any letter case, through a link, by any
// path text.
TEST(HeaptestMapFileTest, AMapPathNamingTheLanguageFileIsRefused) {
    const struct {
        const char* language_file;
        std::string map;
    } cases[] = {
        {"errors.lng", "errors.lng"}, {"errors.lng", "./errors.lng"},
        {"ERRORS.LNG", "ERRORS.LNG"}, {"errors.lng", "link.svg"},
        {"errors.lng", ""}, // the folder's absolute path and the file's name
    };
    const std::string shipped = contents(std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng");
    for (const auto& c : cases) {
        const testing::temp_folder folder;
        folder.write(c.language_file, shipped);
        std::filesystem::create_symlink("errors.lng", folder.path() / "link.svg");
        const std::string map = c.map.empty() ? (folder.path() / "errors.lng").string() : c.map;
        const program_run run = run_with(folder.path(), {"--map", map});
        ASSERT_TRUE(answered(run)) << map;
        EXPECT_EQ(run.exit_status(), 2) << map;
        EXPECT_EQ(run.output, "") << map;
        EXPECT_EQ(run.errors,
                  "heaptest: cannot create the map file '" + map + "': it is the language file\n");
        EXPECT_EQ(contents(folder.path() / c.language_file), shipped) << map;
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(e.path().filename().string());
        }
        std::vector<std::string> expected = {c.language_file, "err", "link.svg", "out"};
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << map;
    }
}

// A map path where the language file is missing would create the file the next run reads: it is
// refused too, and nothing is made.
TEST(HeaptestMapFileTest, AMapPathThatWouldBecomeTheMissingLanguageFileIsRefused) {
    const struct {
        std::vector<std::string> arguments;
        std::string map;
    } cases[] = {
        {{"--map", "errors.lng"}, "errors.lng"},
        {{"--map", "./Errors.LNG"}, "./Errors.LNG"},
        {{"--lng", "texts.lng", "--map", "texts.lng"}, "texts.lng"},
    };
    for (const auto& c : cases) {
        const testing::temp_folder folder;
        const program_run run = run_with(folder.path(), c.arguments);
        ASSERT_TRUE(answered(run)) << c.map;
        EXPECT_EQ(run.exit_status(), 2) << c.map;
        EXPECT_EQ(run.errors, "heaptest: cannot create the map file '" + c.map +
                                  "': it is the language file\n");
        EXPECT_FALSE(std::filesystem::exists(folder.path() / c.map)) << c.map;
    }
}

// A view may not replace another file of the run, whatever the path's text: the map (the page
// comes second), the program's standard output (here the file "out"), or the file a link named
// as the language file leads to, though none is there yet. Nothing is made.
TEST(HeaptestMapFileTest, AViewPathNamingAnotherFileOfTheRunIsRefused) {
    const struct {
        std::vector<std::pair<std::string, std::string>> links; // name, target
        std::vector<std::string> arguments;
        std::string refusal;
    } cases[] = {
        {{}, {"--map", "x.svg", "--html", "x.svg"}, "page file 'x.svg': it is the map file"},
        {{}, {"--map", "x.svg", "--html", "./x.svg"}, "page file './x.svg': it is the map file"},
        {{{"y.svg", "x.svg"}},
         {"--map", "x.svg", "--html", "y.svg"},
         "page file 'y.svg': it is the map file"},
        {{}, {"--html", "out"}, "page file 'out': it is the program's standard output"},
        {{},
         {"--map", "/dev/stdout"},
         "map file '/dev/stdout': it is the program's standard output"},
        {{{"errors.lng", "x.svg"}},
         {"--map", "x.svg"},
         "map file 'x.svg': it is the language file"},
        {{{"L", "texts.lng"}},
         {"--lng", "L", "--map", "texts.lng"},
         "map file 'texts.lng': it is the language file"},
    };
    for (const auto& c : cases) {
        const testing::temp_folder folder;
        std::vector<std::string> expected = {"err", "out"};
        for (const auto& [name, target] : c.links) {
            std::filesystem::create_symlink(target, folder.path() / name);
            expected.push_back(name);
        }
        const program_run run = run_with(folder.path(), c.arguments);
        ASSERT_TRUE(answered(run)) << c.refusal;
        EXPECT_EQ(run.exit_status(), 2) << c.refusal;
        EXPECT_EQ(run.output, "") << c.refusal;
        EXPECT_EQ(run.errors, "heaptest: cannot create the " + c.refusal + "\n");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.refusal;
    }
}

// With --lng the language file is that one: a map over it is refused, one over errors.lng (then
// not read) is not.
TEST(HeaptestMapFileTest, WithLngTheMapMayNotNameThatFile) {
    const std::string shipped = contents(std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng");
    const testing::temp_folder folder;
    folder.write("texts.lng", shipped);
    folder.write("errors.lng", shipped);
    const program_run refused =
        run_with(folder.path(), {"--lng", "texts.lng", "--map", "texts.lng"});
    EXPECT_EQ(refused.exit_status(), 2);
    EXPECT_EQ(refused.errors,
              "heaptest: cannot create the map file 'texts.lng': it is the language file\n");
    EXPECT_EQ(contents(folder.path() / "texts.lng"), shipped);
    const program_run drawn = run_with(
        folder.path(), {"--lng", "texts.lng", "--map", "errors.lng", "--iterations", "10"});
    EXPECT_EQ(drawn.exit_status(), 0);
    EXPECT_EQ(contents(folder.path() / "errors.lng").rfind("<?xml", 0), 0u);
}

} // namespace
} // namespace zo
