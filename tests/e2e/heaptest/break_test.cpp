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
using testing::program_folder;
using testing::program_run;
using testing::pseudo_terminal;
using testing::running_program;

bool ends_with_user_escape_report(const std::string& out) {
    const std::size_t report = out.find("error report:  program location otherlib\\parser(118)\n");
    return report != std::string::npos &&
           out.find("error caught in test block\nline ", report) != std::string::npos &&
           out.find("\nUser escapted\n\"", report) != std::string::npos && out.back() == '\n';
}

// A watcher that interrupts the program `delay_us` microseconds after its hook is in place (or
// after two seconds without it).
std::function<void(running_program&)> interrupt_once_hooked(int delay_us) {
    return [delay_us](running_program& p) {
        if (p.interrupted) {
            return;
        }
        for (int wait = 0; wait < 100000 && !catches_sigint(p.pid); ++wait) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        p.interrupt();
    };
}

TEST(HeaptestBreakTest, CtrlCAtRandomMomentsAlwaysEndsCleanly) {
    const program_folder folder;
    ASSERT_TRUE(std::filesystem::exists(folder.language_file));

    std::mt19937 random(1234);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    int final_dumps = 0;
    for (int run_index = 0; run_index < 60; ++run_index) {
        const int delay = run_index < 10 ? run_index * 20 : delay_us(random);
        const program_run run =
            testing::run({.folder = folder.path(), .watch = interrupt_once_hooked(delay)});
        ASSERT_TRUE(run.exited_zero()) << "delay " << delay << "us";
        const bool dumped = ends_with_final_dump(run.output);
        const bool escaped = ends_with_user_escape_report(run.output);
        EXPECT_TRUE(dumped || escaped) << "delay " << delay << "us\n" << run.output.substr(0, 2000);
        final_dumps += dumped;
    }
    EXPECT_GT(final_dumps, 0);
}

// The program on a terminal: stopped with Ctrl-C at several moments, it leaves the terminal's
// settings as it found them.
TEST(HeaptestBreakTest, CtrlCLeavesTheTerminalAsItFoundIt) {
    const program_folder folder;
    const pseudo_terminal terminal;
    ASSERT_TRUE(terminal.is_open());
    termios before{};
    ASSERT_TRUE(terminal.settings(before));

    for (const int delay_us : {0, 300, 2000}) {
        const program_run run = testing::run({.folder = folder.path(),
                                              .output = testing::output_to::terminal,
                                              .terminal = &terminal,
                                              .input_from_terminal = true,
                                              .watch = interrupt_once_hooked(delay_us)});
        EXPECT_TRUE(run.exited_zero()) << delay_us;
        termios after{};
        ASSERT_TRUE(terminal.settings(after));
        EXPECT_EQ(after.c_lflag, before.c_lflag) << delay_us;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << delay_us;
        EXPECT_EQ(after.c_oflag, before.c_oflag) << delay_us;
    }
}

} // namespace
} // namespace zo
