// Ctrl-C at any moment once the program's hook is in place: during the load of errors.lng, before
// the first dump, in the middle of a dump or in the stress loop. Every run ends with status 0 and
// with either a complete "User escapted" report or a complete final dump.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <termios.h>
#include <thread>

namespace zo {
namespace {

using testing::catches_sigint;
using testing::ends_with_final_dump;
using testing::program_run;
using testing::run_program;
using testing::temp_folder;

bool ends_with_user_escape_report(const std::string& out) {
    const std::size_t report = out.find("error report:  program location otherlib\\parser(118)\n");
    return report != std::string::npos &&
           out.find("error caught in test block\nline ", report) != std::string::npos &&
           out.find("\nUser escapted\n\"", report) != std::string::npos && out.back() == '\n';
}

TEST(EndToEndBreakTest, CtrlCAtRandomMomentsAlwaysEndsCleanly) {
    temp_folder folder;
    const auto shipped = std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng";
    ASSERT_TRUE(std::filesystem::exists(shipped));
    std::filesystem::copy_file(shipped, folder.path() / "errors.lng");

    std::mt19937 random(1234);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    int final_dumps = 0;
    for (int run_index = 0; run_index < 60; ++run_index) {
        const int delay = run_index < 10 ? run_index * 20 : delay_us(random);
        const program_run run = run_program(
            folder.path(), [](const std::string&) { return false; },
            [delay](pid_t child) {
                for (int wait = 0; wait < 100000 && !catches_sigint(child); ++wait) {
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
                ::kill(child, SIGINT);
            });
        ASSERT_TRUE(run.exited_zero()) << "delay " << delay << "us";
        const bool dumped = ends_with_final_dump(run.output);
        const bool escaped = ends_with_user_escape_report(run.output);
        EXPECT_TRUE(dumped || escaped) << "delay " << delay << "us\n" << run.output.substr(0, 2000);
        final_dumps += dumped;
    }
    EXPECT_GT(final_dumps, 0);
}

} // namespace
} // namespace zo

namespace zo {
namespace {

// The program on a terminal: stopped with Ctrl-C at several moments, it leaves the terminal's
// settings as it found them.
TEST(EndToEndBreakTest, CtrlCLeavesTheTerminalAsItFoundIt) {
    temp_folder folder;
    std::filesystem::copy_file(std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng",
                               folder.path() / "errors.lng");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave_name = ::ptsname(master);
    const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);

    for (const int delay_us : {0, 300, 2000}) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setsid();
            const int tty = ::open(slave_name.c_str(), O_RDWR);
            ::dup2(tty, 0);
            ::dup2(tty, 1);
            if (::chdir(folder.path().c_str()) != 0) {
                ::_exit(126);
            }
            ::execl(ZO_HEAPTEST_PATH, ZO_HEAPTEST_PATH, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int wait = 0; wait < 100000 && !catches_sigint(child); ++wait) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        ::kill(child, SIGINT);
        int status = 0;
        char drain[65536];
        while (::waitpid(child, &status, WNOHANG) == 0) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && ::read(master, drain, sizeof drain) < 0) {
                break;
            }
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << delay_us;
        termios after{};
        ASSERT_EQ(::tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << delay_us;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << delay_us;
        EXPECT_EQ(after.c_oflag, before.c_oflag) << delay_us;
    }
    ::close(slave);
    ::close(master);
}

} // namespace
} // namespace zo
