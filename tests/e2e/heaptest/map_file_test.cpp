// The map file among failures, end to end: a run killed at any moment or stopped by the host's
// file-size limit leaves the file at the map's path as it was or whole, never cut, and a map path
// that names the language file is refused before anything is read or written.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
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

// The names in a folder besides the map and the language file: the temporary files left.
std::vector<std::string> others_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name != "map.svg" && name != "errors.lng") {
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

TEST(HeaptestMapFileTest, AStoppedRunLeavesTheOldMapOrAWholeNewOne) {
    std::mt19937 random(std::random_device{}());
    const struct {
        const char* stop;
        int rounds;
        std::function<void()> setup;
        bool killed_at_random;
        std::function<void(const program_run&, const std::filesystem::path&)> check;
    } cases[] = {
        {"SIGKILL at a random moment",
         24,
         {},
         true,
         [](const program_run& run, const std::filesystem::path&) {
             EXPECT_TRUE(run.killed_by(SIGKILL) || run.exited_with(0)) << run.status;
         }},
        {"the file-size limit, SIGXFSZ ending the run", 1, limit_file_size, false,
         [](const program_run& run, const std::filesystem::path& folder) {
             EXPECT_TRUE(run.killed_by(SIGXFSZ)) << run.status;
             EXPECT_EQ(contents(folder / "map.svg"), old_map);
         }},
        // The write fails: the output is whole, then one line names the error, and the temporary
        // file is gone.
        {"the file-size limit, SIGXFSZ ignored", 1,
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             limit_file_size();
         },
         false,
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
            const auto kill_at =
                std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 150000);
            const program_run run = testing::run(
                {.folder = folder,
                 .arguments = map_arguments,
                 .child_setup = c.setup,
                 .watch =
                     [&](running_program& p) {
                         if (c.killed_at_random && std::chrono::steady_clock::now() >= kill_at) {
                             ::kill(p.pid, SIGKILL);
                         }
                     },
                 .time_limit = watchdog_limit});
            ASSERT_FALSE(run.killed) << c.stop;
            c.check(run, folder);
            EXPECT_TRUE(old_or_whole(contents(folder / "map.svg"))) << c.stop;
        }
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
