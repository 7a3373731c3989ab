// The console's standard output: staged until a flush, in order whatever the sizes.
#include "machine/console.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zo {
namespace {

// File descriptor 1 on a temporary file while it lives.
class stdout_to_file {
  public:
    // The order matters: the old descriptor 1 is duplicated first, and both the console's staged
    // text and stdio's are flushed while it still leads to the old output. Otherwise earlier text
    // could land in the file and spoil the comparisons.
    stdout_to_file() : file_(std::tmpfile()), saved_(::dup(1)) {
        machine::console_flush();
        std::fflush(stdout);
        ::dup2(::fileno(file_), 1);
    }
    // Nothing is flushed here, so a test flushes the console before this object goes; text still
    // staged would later go to the restored output.
    ~stdout_to_file() {
        ::dup2(saved_, 1);
        ::close(saved_);
        std::fclose(file_);
    }
    // A copy would close the same descriptor and stream a second time.
    stdout_to_file(const stdout_to_file&) = delete;
    stdout_to_file& operator=(const stdout_to_file&) = delete;

    // Reads at offset 0 with pread, since descriptor 1 shares its file offset with file_: a seek
    // here would move the place where the next output lands.
    std::string written() const {
        struct stat s {};
        ::fstat(::fileno(file_), &s);
        std::string bytes(static_cast<std::size_t>(s.st_size), '\0');
        ::pread(::fileno(file_), bytes.data(), bytes.size(), 0);
        return bytes;
    }

  private:
    std::FILE* file_;
    int saved_;
};

TEST(MachineConsoleTest, OutputWaitsForTheFlushAndGoesOutWhole) {
    stdout_to_file out;
    machine::console_printf("after %d iterations\n", 1024);
    machine::console_puts("free list at 5, rover at 3");
    char* room = machine::console_reserve(4);
    std::memcpy(room, "  1:", 4);
    // The commit takes the end of what was written, here all 4 reserved bytes.
    machine::console_commit(room + 4);
    EXPECT_EQ(out.written(), "");
    machine::console_flush();
    EXPECT_EQ(out.written(), "after 1024 iterations\nfree list at 5, rover at 3\n  1:");
}

TEST(MachineConsoleTest, WritesAndReservationsLargerThanTheStagingAreaKeepTheirOrder) {
    const std::string large(machine::console_staging_size + 1000, 'x');
    {
        stdout_to_file out;
        machine::console_write("first ", 6);
        machine::console_write(large.data(), large.size()); // goes out at once, after "first "
        EXPECT_EQ(out.written(), "first " + large);
        machine::console_flush();
    }
    machine::console_capture capture;
    machine::console_write("before ", 7);
    // One byte more than the large text, for the full stop that shows where the reservation ends.
    char* room = machine::console_reserve(large.size() + 1);
    std::memcpy(room, large.data(), large.size());
    room[large.size()] = '.';
    machine::console_commit(room + large.size() + 1);
    machine::console_write(" after", 6);
    EXPECT_EQ(capture.text(), "before " + large + ". after");
}

} // namespace
} // namespace zo
