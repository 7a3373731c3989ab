// Whole reads of host files: every byte as it is, the whole-file reader's length limit, and no
// read of anything but a regular file.
#include "machine/host_files.hpp"

#include "program_runner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace zo {
namespace {

using machine::read_host_file;
using machine::whole_file_limit;

// The bytes cover what a text-mode or zero-terminated read would spoil: a zero byte, a carriage
// return with its line feed, and FFh. The explicit length 6 keeps the text past its zero byte;
// without it the string would end after the "a". With the 40000 that follow, 40006 bytes must come
// back.
TEST(HostFilesTest, AFileIsReadWholeWithEveryByte) {
    const testing::temp_folder folder;
    const std::string bytes = std::string("a\0b\r\n\xff", 6) + std::string(40000, 'x');
    folder.write("f.lng", bytes);
    const machine::host_file_text file = read_host_file((folder.path() / "f.lng").c_str());
    ASSERT_TRUE(file.read) << file.failure;
    EXPECT_EQ(file.bytes, bytes);
    EXPECT_TRUE(file.failure.empty());
}

// The limit itself is already too long: a file of whole_file_limit - 1 bytes is read, one byte
// more is refused.
TEST(HostFilesTest, TheLimitIsTheWholeFileReadersOne) {
    const testing::temp_folder folder;
    folder.write("longest.lng", std::string(whole_file_limit - 1, 'x'));
    folder.write("too_long.lng", std::string(whole_file_limit, 'x'));
    EXPECT_TRUE(read_host_file((folder.path() / "longest.lng").c_str()).read);
    const machine::host_file_text refused =
        read_host_file((folder.path() / "too_long.lng").c_str());
    // A refusal hands over no part of the file, only the reason.
    EXPECT_FALSE(refused.read);
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_EQ(refused.failure, "file of 65535 bytes or more");
}

TEST(HostFilesTest, MissingFilesAndOtherKindsAreRefusedWithAReason) {
    const testing::temp_folder folder;
    const std::string fifo = (folder.path() / "fifo").string();
    // The pipe must exist before the loop runs, or its row would meet a missing file instead of
    // one of another kind.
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

} // namespace
} // namespace zo
