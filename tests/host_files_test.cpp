// Host files: whole reads with every byte as it is, the whole-file reader's length limit and no
// read of anything but a regular file; writes that create or empty the file, never block, and
// report the host's error.
#include "machine/host_files.hpp"

#include "program_runner.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace zo {
namespace {

using machine::read_host_file;
using machine::whole_file_limit;
using testing::temp_folder;

TEST(HostFilesTest, AFileIsReadWholeWithEveryByte) {
    const testing::temp_folder folder;
    const std::string bytes = std::string("a\0b\r\n\xff", 6) + std::string(40000, 'x');
    folder.write("f.lng", bytes);
    const machine::host_file_text file = read_host_file((folder.path() / "f.lng").c_str());
    ASSERT_TRUE(file.read) << file.failure;
    EXPECT_EQ(file.bytes, bytes);
    EXPECT_TRUE(file.failure.empty());
}

TEST(HostFilesTest, TheLimitIsTheWholeFileReadersOne) {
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

TEST(HostFilesTest, MissingFilesAndOtherKindsAreRefusedWithAReason) {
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

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HostOutputFileTest, CreatesOrEmptiesTheFileAndWritesEveryByte) {
    const temp_folder folder;
    const std::filesystem::path path = folder.path() / "picture.svg";
    folder.write("picture.svg", std::string(100, 'x'));
    machine::host_output_file file(path.c_str());
    ASSERT_TRUE(file.is_open());
    const std::string big(1 << 20, 'y');
    EXPECT_TRUE(file.write("<svg/>\n"));
    EXPECT_TRUE(file.write(big));
    EXPECT_TRUE(file.close());
    EXPECT_STREQ(file.failure(), "");
    EXPECT_EQ(contents(path), "<svg/>\n" + big);
}

TEST(HostOutputFileTest, APathThatCannotBeCreatedSaysWhy) {
    const temp_folder folder;
    const struct {
        std::filesystem::path path;
        const char* failure;
    } cases[] = {
        {folder.path() / "missing" / "map.svg", "No such file or directory"},
        {folder.path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        machine::host_output_file file(c.path.c_str());
        EXPECT_FALSE(file.is_open()) << c.path;
        EXPECT_STREQ(file.failure(), c.failure) << c.path;
        EXPECT_FALSE(file.write("x"));
        EXPECT_FALSE(file.close());
    }
}

TEST(HostOutputFileTest, AFifoWithoutAReaderIsRefusedAtOnce) {
    const temp_folder folder;
    const std::filesystem::path fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    machine::host_output_file file(fifo.c_str());
    EXPECT_FALSE(file.is_open());
    EXPECT_STREQ(file.failure(), "No such device or address");
}

// A full disk stops the writes; the first error is the one reported, also by close.
TEST(HostOutputFileTest, AFailedWriteIsReportedAndEndsTheWriting) {
    machine::host_output_file file("/dev/full");
    ASSERT_TRUE(file.is_open());
    EXPECT_FALSE(file.write("x"));
    EXPECT_FALSE(file.write("y"));
    EXPECT_FALSE(file.close());
    EXPECT_STREQ(file.failure(), "No space left on device");
}

} // namespace
} // namespace zo
