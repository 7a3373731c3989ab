/*
 * Checks that readfile brings a whole file into one heap block with a NUL behind it, and that the
 * file is closed again whether the read succeeds or fails. read_whole makes the call, copies the
 * content out and releases the block, so the cases can compare plain strings; failure_of runs the
 * same call and hands back the file_error it raised. Failures are provoked by size or by critical
 * errors injected into the seek, read or close, and handle_left_open then tells whether a handle
 * was lost.
 */
#include "support/file_layer_fixture.hpp"
#include "support/raised.hpp"

#include "file/readfile.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zo {
namespace {

using testing::raised;

class FileReadfileTest : public testing::file_layer_test {
  protected:
    // Reads the file of `text`; answers its content and checks the NUL behind it.
    static std::string read_whole(const char* text) {
        filename_t name(text);
        char* block = nullptr;
        std::uint16_t length = 0;
        readfile(name, &block, &length);
        // The NUL sits at index length, just past the content, so it is not counted in length.
        EXPECT_EQ(block[length], '\0');
        std::string content(block, length);
        // The content has been copied by now, so the block can go; the caller of readfile owns it.
        release_plain(block);
        return content;
    }

    static file_error failure_of(const char* text) {
        return raised<file_error>([&] { read_whole(text); });
    }
};

TEST_F(FileReadfileTest, TheWholeFileComesInOneBlockWithANul) {
    const std::string contents[] = {"", "x", std::string(300, 'a') + "end",
                                    std::string(65534, 'z')};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.size());
        put_on_drive("data.txt", content);
        EXPECT_EQ(read_whole("data.txt"), content);
        EXPECT_FALSE(handle_left_open());
    }
}

TEST_F(FileReadfileTest, TheBlockIsPlainAndHoldsTheLengthAndOneByteMore) {
    put_on_drive("data.txt", std::string(300, 'a'));
    filename_t name("data.txt");
    char* block = nullptr;
    std::uint16_t length = 0;
    readfile(name, &block, &length);
    EXPECT_EQ(length, 300);
    const zoheap_node& node = global_heap.nodes[global_heap.node_of(block)];
    EXPECT_EQ(node.size, 2u + 302u); // header and 301 bytes rounded up to even
    // A plain block carries no comment, unlike the blocks of a memory_pool.
    EXPECT_EQ(node.comment, nullptr);
    release_plain(block);
}

TEST_F(FileReadfileTest, AMissingFileIsRefusedAndLeavesNoBlock) {
    const file_error e = failure_of("missing.txt");
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.line, 119);
    EXPECT_FALSE(handle_left_open());
}

TEST_F(FileReadfileTest, FailuresAfterTheOpenCloseTheFileAndLeaveNoBlock) {
    struct {
        const char* what;
        std::size_t size;
        // Empty for the cases in which the size alone makes the read fail.
        std::optional<machine::dos_service> failing;
        std::int16_t code;
        std::int16_t line;
    } const cases[] = {
        {"65535 bytes", 65535, std::nullopt, 4, 189},
        {"70000 bytes", 70000, std::nullopt, 4, 189},
        {"seek refused", 10, machine::dos_service::seek, 3, 174},
        {"read refused", 10, machine::dos_service::read, 4, 189},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_on_drive("data.txt", std::string(c.size, 'q'));
        if (c.failing) {
            machine::inject_critical_error(*c.failing, machine::critical_drive_not_ready, 1);
        }
        const file_error e = failure_of("data.txt");
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.line, c.line);
        EXPECT_STREQ(e.file, "file\\primio");
        EXPECT_FALSE(handle_left_open());
    }
}

// A close that fails (a critical error the user declines to retry) is followed by a second one
// before the error goes on, so reads whose close fails do not use up the handles 5 to 19.
TEST_F(FileReadfileTest, AFailingCloseClosesTheFileAgainAndReleasesTheBlock) {
    put_on_drive("data.txt", "abc");
    install_critical_handler();
    retry_hook = [](const char*, std::int16_t) -> std::int16_t { return 0; };
    // Twenty rounds are more than the 15 handles from 5 to 19, so losing one handle per round
    // would make the sixteenth open fail.
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE(attempt);
        // The error is injected once: it hits the first close, and the second goes through and
        // frees the handle.
        machine::inject_critical_error(machine::dos_service::close,
                                       machine::critical_drive_not_ready, 1);
        const file_error e = failure_of("data.txt");
        // The caller sees the error of the first close, although the second one worked.
        EXPECT_EQ(e.code, 7);
        EXPECT_EQ(e.line, 158);
        ASSERT_FALSE(handle_left_open());
    }
    // With the drive working again, a normal read must still find a free handle.
    EXPECT_EQ(read_whole("data.txt"), "abc");
}

TEST_F(FileReadfileTest, AFailingCloseAfterAFailedReadKeepsTheReadError) {
    put_on_drive("data.txt", "abc");
    machine::inject_critical_error(machine::dos_service::read, machine::critical_drive_not_ready,
                                   1);
    machine::inject_critical_error(machine::dos_service::close, machine::critical_drive_not_ready,
                                   1);
    const file_error e = failure_of("data.txt");
    // Both the read and the close fail here. Code 4 shows that the close during cleanup does not
    // replace the first error with its own code 7.
    EXPECT_EQ(e.code, 4);
    EXPECT_EQ(e.line, 189);
}

} // namespace
} // namespace zo
