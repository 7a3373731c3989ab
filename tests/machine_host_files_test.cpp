/*
 * Holds a file writer to what the host's file system says: the bytes on disk after good writes,
 * and the system's error text after a failed open or write. Once a step has failed, later writes
 * and the close are expected to answer false and the first text to stay.
 */
#include "machine/host_files.hpp"

#include "program_runner.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace zo {
namespace {

using testing::temp_folder;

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
    // The second write is 1,048,576 bytes after one of 7, so the file must come to 1,048,583 with
    // the pieces in call order.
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
    // A plain open of a FIFO for writing waits for a reader and would hang here; a non-blocking
    // one fails with ENXIO, whose text is expected below.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    machine::host_output_file file(fifo.c_str());
    EXPECT_FALSE(file.is_open());
    EXPECT_STREQ(file.failure(), "No such device or address");
}

// A full disk stops the writes; the first error is the one reported, also by close.
TEST(HostOutputFileTest, AFailedWriteIsReportedAndEndsTheWriting) {
    // This device opens normally and fails writes with ENOSPC, so the error appears at the write,
    // not at the open.
    machine::host_output_file file("/dev/full");
    ASSERT_TRUE(file.is_open());
    EXPECT_FALSE(file.write("x"));
    EXPECT_FALSE(file.write("y"));
    EXPECT_FALSE(file.close());
    EXPECT_STREQ(file.failure(), "No space left on device");
}

} // namespace
} // namespace zo
