// Host files: whole reads with every byte as it is, the whole-file reader's length limit and no
// read of anything but a regular file; whole files written beside the old one and put in its place
// only by a commit, never blocking, and reporting the host's error; identities of files.
#include "machine/host_files.hpp"
#include "machine/host_output_file.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace zo {
namespace {

using machine::read_host_file;
using machine::whole_file_limit;
using testing::contents;
using testing::temp_folder;

TEST(MachineHostFilesTest, AFileIsReadWholeWithEveryByte) {
    const testing::temp_folder folder;
    const std::string bytes = std::string("a\0b\r\n\xff", 6) + std::string(40000, 'x');
    folder.write("f.lng", bytes);
    const machine::host_file_text file = read_host_file((folder.path() / "f.lng").c_str());
    ASSERT_TRUE(file.read) << file.failure;
    EXPECT_EQ(file.bytes, bytes);
    EXPECT_TRUE(file.failure.empty());
}

TEST(MachineHostFilesTest, TheLimitIsTheWholeFileReadersOne) {
    const testing::temp_folder folder;
    folder.write("longest.lng", std::string(whole_file_limit - 1, 'x'));
    folder.write("too_long.lng", std::string(whole_file_limit, 'x'));
    EXPECT_TRUE(read_host_file((folder.path() / "longest.lng").c_str()).read);
    const machine::host_file_text refused =
        read_host_file((folder.path() / "too_long.lng").c_str());
    EXPECT_FALSE(refused.read);
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_EQ(refused.failure, "file of 65535 bytes or more");
}

TEST(MachineHostFilesTest, MissingFilesAndOtherKindsAreRefusedWithAReason) {
    const testing::temp_folder folder;
    const std::string fifo = (folder.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* failure;
    } cases[] = {
        {(folder.path() / "missing.lng").string(), "no such file or directory"},
        {folder.path().string(), "not a regular file"},
        {fifo, "not a regular file"}, // would block a plain open for reading
    };
    for (const auto& c : cases) {
        const machine::host_file_text file = read_host_file(c.path.c_str());
        EXPECT_FALSE(file.read) << c.path;
        EXPECT_EQ(file.failure, c.failure) << c.path;
    }
}

// The names in a folder, in byte order.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test of the output file runs with both kinds of temporary file: an unnamed one where the
// file system has them (this one has), and the bytes held until the commit where it has not.
class MachineHostFilesOutputFileTest : public ::testing::TestWithParam<machine::temporary_file> {
  protected:
    machine::host_output_file output(const std::filesystem::path& path) const {
        return machine::host_output_file(path.c_str(), GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(BothKinds, MachineHostFilesOutputFileTest,
                         ::testing::Values(machine::temporary_file::unnamed,
                                           machine::temporary_file::named_at_commit));

// Until the commit nothing new has a name in the folder, so nothing can be left behind there.
TEST_P(MachineHostFilesOutputFileTest, TheOldFileStaysUntilTheCommitPutsTheNewOneInPlace) {
    const temp_folder folder;
    const std::filesystem::path path = folder.path() / "picture.svg";
    folder.write("picture.svg", "old");
    const mode_t saved_mask = ::umask(027);
    machine::host_output_file file = output(path);
    ASSERT_TRUE(file.is_open()) << file.failure();
    const std::string big(1 << 20, 'y');
    EXPECT_TRUE(file.write("<svg/>\n"));
    EXPECT_TRUE(file.write(big));
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"picture.svg"});
    EXPECT_EQ(contents(path), "old");

    EXPECT_TRUE(file.commit());
    ::umask(saved_mask);
    EXPECT_STREQ(file.failure(), "");
    EXPECT_EQ(contents(path), "<svg/>\n" + big);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"picture.svg"});
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_TRUE(file.commit());
    EXPECT_FALSE(file.write("more"));
}

// Without a commit nothing of the writing stays: neither a new file nor a change of the old one.
TEST_P(MachineHostFilesOutputFileTest, AFileNotCommittedLeavesNothingBehind) {
    const temp_folder folder;
    folder.write("old.svg", "old");
    for (const char* name : {"old.svg", "new.svg"}) {
        machine::host_output_file file = output(folder.path() / name);
        ASSERT_TRUE(file.is_open()) << name;
        EXPECT_TRUE(file.write("new"));
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"old.svg"});
    EXPECT_EQ(contents(folder.path() / "old.svg"), "old");
}

// The file a link leads to is replaced, in its own folder; the link stays a link.
TEST_P(MachineHostFilesOutputFileTest, ALinkHasTheFileItLeadsToReplaced) {
    const temp_folder folder;
    std::filesystem::create_directory(folder.path() / "elsewhere");
    folder.write("elsewhere/map.svg", "old");
    std::filesystem::create_symlink("elsewhere/map.svg", folder.path() / "link.svg");
    machine::host_output_file file = output(folder.path() / "link.svg");
    ASSERT_TRUE(file.is_open()) << file.failure();
    EXPECT_TRUE(file.write("new"));
    EXPECT_TRUE(file.commit());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.svg"));
    EXPECT_EQ(contents(folder.path() / "elsewhere/map.svg"), "new");
    EXPECT_EQ(names_in(folder.path() / "elsewhere"), std::vector<std::string>{"map.svg"});
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"elsewhere", "link.svg"}));
}

// Nothing that could block is opened (a FIFO without a reader would be waited for), and nothing but
// a regular file is replaced.
TEST_P(MachineHostFilesOutputFileTest, APathThatCannotBeMadeSaysWhy) {
    const temp_folder folder;
    const std::filesystem::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {folder.path() / "missing" / "map.svg", "No such file or directory"},
        {folder.path(), "Is a directory"},
        {folder.path().string() + "/", "Is a directory"},
        {fifo, "Not a regular file"},
        {"/dev/null", "Not a regular file"},
    };
    if (::geteuid() != 0) { // the administrator may write anything
        std::filesystem::create_directory(folder.path() / "closed");
        folder.write("read_only.svg", "old");
        std::filesystem::permissions(folder.path() / "closed",
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_exec);
        std::filesystem::permissions(folder.path() / "read_only.svg",
                                     std::filesystem::perms::owner_read);
        cases.emplace_back(folder.path() / "closed" / "map.svg", "Permission denied");
        cases.emplace_back(folder.path() / "read_only.svg", "Permission denied");
    }
    for (const auto& [path, failure] : cases) {
        machine::host_output_file file = output(path);
        EXPECT_FALSE(file.is_open()) << path;
        EXPECT_EQ(file.failure(), failure) << path;
        EXPECT_FALSE(file.write("x"));
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(names_in(folder.path()).size(), geteuid() != 0 ? 3u : 1u);
}

// A write past the host's file-size limit (SIGXFSZ ignored, so the write fails) stops the
// writing, at the write or, for bytes held until the commit, at the commit; the first error is
// the one the commit reports, and the old file stays as it was.
TEST_P(MachineHostFilesOutputFileTest, AFailedWriteLeavesTheOldFile) {
    const temp_folder folder;
    const std::filesystem::path path = folder.path() / "map.svg";
    folder.write("map.svg", "old");
    const bool held = GetParam() == machine::temporary_file::named_at_commit;
    const auto write_past_the_limit = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &small);
        machine::host_output_file file = output(path);
        const bool written = file.write(std::string(2000, 'x'));
        const bool refused = file.is_open() && written == held && file.write("y") == held;
        const bool reported = !file.commit() && file.failure() == std::string("File too large");
        std::_Exit(refused && reported ? 0 : 1);
    };
    EXPECT_EXIT(write_past_the_limit(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(path), "old");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"map.svg"});
}

TEST(MachineHostFilesIdentityTest, TwoPathsOfOneFileHaveOneIdentity) {
    const temp_folder folder;
    folder.write("a", "x");
    folder.write("b", "x");
    std::filesystem::create_symlink("a", folder.path() / "link");
    const auto identity = [&](const char* name) {
        return machine::host_file_identity((folder.path() / name).c_str());
    };
    ASSERT_TRUE(identity("a"));
    EXPECT_EQ(identity("a"), identity("link"));
    EXPECT_EQ(identity("a"), machine::host_file_identity((folder.path() / "." / "a").c_str()));
    EXPECT_NE(identity("a"), identity("b"));
    EXPECT_FALSE(identity("missing"));
}

} // namespace
} // namespace zo
