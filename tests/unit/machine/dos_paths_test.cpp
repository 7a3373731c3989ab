// Drive C: as a sandbox: while another process keeps replacing names in the mounted folder by
// links that lead outside it, nothing outside is ever read, created, truncated or listed; and a
// folder of any depth mounts.
#include "support/deep_folder.hpp"
#include "support/drive_fixture.hpp"
#include "support/temp_folder.hpp"

#include "machine/dos_files.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zo::machine {
namespace {

namespace fs = std::filesystem;

const std::string marker = "SECRET-MARKER";

// Flips a name of the drive between two states on a thread of its own, as another process
// writing into the mounted folder would, until it is destroyed.
class name_flipper {
  public:
    name_flipper(std::function<void()> to_outside, std::function<void()> to_inside)
        : thread_([this, out = std::move(to_outside), in = std::move(to_inside)] {
              while (!stop_) {
                  out();
                  in();
              }
          }) {}
    ~name_flipper() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class MachineDosPathsTest : public testing::temporary_drive {
  protected:
    void SetUp() override {
        temporary_drive::SetUp();
        dos_set_dta(&record_);
        put(folder_ / "secret.txt", marker + std::string(987, 's'));
        put(folder_ / "outdir/IN.TXT", marker);
        put(folder_ / "outdir/SECRET.TXT", marker);
    }

    // Opens and reads up to 100 bytes; empty when the open fails.
    static std::string contents(const char* path) {
        const dos_result open = dos_open_file(path, 0);
        if (open.carry) {
            return {};
        }
        char buffer[100];
        const dos_result read = dos_read_file(open.ax, buffer, sizeof buffer);
        dos_close_file(open.ax);
        return read.carry ? std::string() : std::string(buffer, read.ax);
    }

    static void create(const char* path) {
        const dos_result r = dos_create_file(path, 0);
        if (!r.carry) {
            dos_close_file(r.ax);
        }
    }

    // The names and sizes a search reports, as "NAME:size " each.
    std::string found(const char* pattern) {
        std::string names;
        for (dos_result r = dos_find_first_file(pattern, attribute_directory); !r.carry;
             r = dos_find_next_file()) {
            names += std::string(record_.name) + ':' + std::to_string(record_.size()) + ' ';
        }
        return names;
    }

    // Repeats `attempt` 8000 times or for about two seconds, whichever ends first,
    // until it answers a text that shows a leak; answers that text, or empty when none came.
    static std::string first_leak(const std::function<std::string()>& attempt) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (int i = 0; i < 8000 && std::chrono::steady_clock::now() < end; ++i) {
            if (std::string leak = attempt(); !leak.empty()) {
                return leak;
            }
        }
        return {};
    }

    // The file "X.TXT" flips between a file of the drive and a link to "secret.txt" beside it.
    name_flipper flip_file() {
        put(folder_ / "keep", "inside");
        const fs::path spare = folder_ / "spare";
        const fs::path name = drive_ / "X.TXT";
        fs::create_hard_link(folder_ / "keep", name);
        return name_flipper(
            [=, this] {
                symlink((folder_ / "secret.txt").c_str(), spare.c_str());
                rename(spare.c_str(), name.c_str());
            },
            [=, this] {
                link((folder_ / "keep").c_str(), spare.c_str());
                rename(spare.c_str(), name.c_str());
            });
    }

    // The directory "D" flips between a directory of the drive and a link to "outdir" beside it.
    name_flipper flip_directory() {
        put_on_drive("D/IN.TXT", "inside");
        const fs::path spare = folder_ / "spare";
        const fs::path parked = drive_ / "parked";
        const fs::path name = drive_ / "D";
        fs::create_directory_symlink(folder_ / "outdir", spare);
        return name_flipper(
            [=] {
                rename(name.c_str(), parked.c_str());
                rename(spare.c_str(), name.c_str());
            },
            [=] {
                rename(name.c_str(), spare.c_str());
                rename(parked.c_str(), name.c_str());
            });
    }

    find_record record_{};
};

TEST_F(MachineDosPathsTest, AFileSwappedForALinkOutsideIsNeverReadOrTruncated) {
    std::string leak;
    {
        const name_flipper flipper = flip_file();
        leak = first_leak([this] {
            if (contents("X.TXT").find(marker) != std::string::npos) {
                return std::string("read");
            }
            create("X.TXT");
            if (fs::file_size(folder_ / "secret.txt") != marker.size() + 987) {
                return std::string("truncated");
            }
            if (found("X.TXT").find(std::to_string(marker.size() + 987)) != std::string::npos) {
                return std::string("listed");
            }
            return std::string();
        });
    }
    EXPECT_EQ(leak, "");
    EXPECT_EQ(zo::testing::contents(folder_ / "secret.txt"), marker + std::string(987, 's'));
}

TEST_F(MachineDosPathsTest, ADirectorySwappedForALinkOutsideIsNeverReadCreatedInOrListed) {
    std::string leak;
    {
        const name_flipper flipper = flip_directory();
        leak = first_leak([this] {
            if (contents("D\\IN.TXT").find(marker) != std::string::npos) {
                return std::string("read");
            }
            create("D\\NEW.TXT");
            if (fs::exists(folder_ / "outdir/NEW.TXT")) {
                return std::string("created");
            }
            if (const std::string names = found("D\\*.*");
                names.find("SECRET") != std::string::npos) {
                return "listed " + names;
            }
            return std::string();
        });
    }
    EXPECT_EQ(leak, "");
    EXPECT_FALSE(fs::exists(folder_ / "outdir/NEW.TXT"));
}

TEST_F(MachineDosPathsTest, FindNextInADirectoryNowALinkOutsideListsNothingThere) {
    put_on_drive("D/A.TXT", "");
    put_on_drive("D/B.TXT", "");
    ASSERT_FALSE(dos_find_first_file("D\\*.*", 0).carry);
    EXPECT_STREQ(record_.name, "A.TXT");
    fs::rename(drive_ / "D", drive_ / "parked");
    fs::create_directory_symlink(folder_ / "outdir", drive_ / "D");
    const dos_result next = dos_find_next_file();
    EXPECT_TRUE(next.carry);
    EXPECT_STRNE(record_.name, "SECRET.TXT");
}

TEST_F(MachineDosPathsTest, LinksThatStayInsideLeadWhereTheyPoint) {
    put_on_drive("sub/data.txt", "data");
    const fs::path sub = fs::canonical(drive_ / "sub");
    fs::create_symlink(sub / "data.txt", drive_ / "absolute.txt");
    fs::create_symlink("../c/sub/data.txt", drive_ / "around.txt"); // out and back in
    fs::create_symlink("sub/../sub/./data.txt", drive_ / "dotted.txt");
    fs::create_directory_symlink("sub", drive_ / "alias");
    fs::create_symlink("alias/data.txt", drive_ / "chained.txt");
    fs::create_symlink("loop.txt", drive_ / "loop.txt");
    for (const char* path : {"ABSOLUTE.TXT", "AROUND.TXT", "DOTTED.TXT", "ALIAS\\DATA.TXT",
                             "CHAINED.TXT", "ALIAS\\..\\SUB\\DATA.TXT"}) {
        EXPECT_EQ(contents(path), "data") << path;
    }
    EXPECT_EQ(dos_open_file("LOOP.TXT", 0).ax, dos_error_path_not_found);
    EXPECT_EQ(found("ALIAS.*"), "ALIAS:0 ");
    EXPECT_EQ(found("CHAINED.*"), "CHAINED.TXT:4 ");

    fs::create_symlink("sub/new.txt", drive_ / "pending.txt"); // create goes through to it
    create("PENDING.TXT");
    EXPECT_TRUE(fs::is_regular_file(drive_ / "sub/new.txt"));
}

TEST_F(MachineDosPathsTest, AFolderDeeperThanAHostPathMountsAndItsFilesOpen) {
    testing::deep_folder deep(folder_);
    deep.write("DEEP.TXT", "deep");
    ASSERT_TRUE(mount_drive_c(folder_.string()));
    const std::string expected = drive_c_folder() + deep.below_base();

    ASSERT_TRUE(deep.from_inside([] { return mount_drive_c("."); }));
    EXPECT_EQ(contents("DEEP.TXT"), "deep");
    EXPECT_EQ(drive_c_folder(), expected);
    ASSERT_TRUE(mount_drive_c(expected));
    EXPECT_EQ(contents("deep.txt"), "deep");
    EXPECT_EQ(found("*.*"), "DEEP.TXT:4 ");
}

// 1,100 levels would take as many descriptors were the folder opened a level at a time; the
// drive holds one.
TEST_F(MachineDosPathsTest, AFolderElevenHundredLevelsDeepMountsUnderALimitOf64Descriptors) {
    testing::deep_folder deep(folder_, 1100, "d");
    deep.write("DEEP.TXT", "deep");
    const std::string path = folder_.string() + deep.below_base();
    const auto mount_with_few_descriptors = [&] {
        const rlimit few{64, 64};
        const bool mounted = ::setrlimit(RLIMIT_NOFILE, &few) == 0 &&
                             deep.from_inside([] { return mount_drive_c("."); }) &&
                             contents("DEEP.TXT") == "deep" && drive_c_folder() == path &&
                             mount_drive_c(path) && contents("deep.txt") == "deep";
        std::_Exit(mounted ? 0 : 1);
    };
    EXPECT_EXIT(mount_with_few_descriptors(), ::testing::ExitedWithCode(0), "");
}

// The folder the process has open is the drive, not the one that its path names once another file
// system is mounted there. The mount lives in a namespace of a child process of its own.
TEST_F(MachineDosPathsTest, AFolderMountedOverTheCurrentPathIsNotTheOneMounted) {
    constexpr int no_namespace = 77;
    put_on_drive("UNDER.TXT", "under");
    const pid_t child = ::fork();
    if (child == 0) {
        if ((::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ||
            ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::chdir(drive_.c_str()) != 0 ||
            ::mount("zo-over", drive_.c_str(), "tmpfs", 0, nullptr) != 0) {
            std::_Exit(no_namespace);
        }
        put_on_drive("OVER.TXT", "over");
        const bool under = mount_drive_c(".") && contents("UNDER.TXT") == "under" &&
                           contents("OVER.TXT").empty() && drive_c_folder() == drive_.string();
        std::_Exit(under ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == no_namespace) {
        GTEST_SKIP() << "no mount namespace with a file system of its own can be made here "
                        "(it needs the administrator or user namespaces)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(drive_ / "OVER.TXT"));
}

} // namespace
} // namespace zo::machine
