/*
 * Reads keys through the keyboard functions from two kinds of standard input, a pipe and a
 * pseudo-terminal. On the pipe, the tests write bytes or type keys ahead and compare what peeking
 * and reading answer. On the terminal, the typing side first waits until the slave is raw, and the
 * test then checks that the original settings are back, both after normal reads and after a signal
 * has ended a reading child.
 */
#include "support/stdin_fixture.hpp"

#include "machine/keyboard.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace zo::machine {
namespace {

using namespace std::string_literals;

class MachineKeyboardPipeTest : public zo::testing::piped_stdin {};

TEST_F(MachineKeyboardPipeTest, EachByteIsAKeyAndTheEndOfInputAnswersEscape) {
    // A pipe's bytes are not joined into sequences: \x1b[A answers three keys, Escape, [ and A,
    // and \r and \n answer Enter each.
    type("a\r\n\x1b[A");
    end_input();
    for (std::uint16_t word : {0x1E61, 0x1C0D, 0x1C0D, 0x011B, 0x1A5B, 0x1E41}) {
        EXPECT_EQ(keyboard_read_key(), word);
    }
    // Reading past the end repeats Escape, while a peek finds no key.
    EXPECT_EQ(keyboard_read_key(), key_word_escape);
    EXPECT_EQ(keyboard_read_key(), key_word_escape);
    EXPECT_EQ(keyboard_peek_key(), std::nullopt);
}

TEST_F(MachineKeyboardPipeTest, PeekNeverWaitsAndLeavesTheKeyInPlace) {
    EXPECT_EQ(keyboard_peek_key(), std::nullopt); // nothing written, the pipe still open
    type("x");
    EXPECT_EQ(keyboard_peek_key(), 0x2D78);
    EXPECT_EQ(keyboard_peek_key(), 0x2D78);
    EXPECT_EQ(keyboard_read_key(), 0x2D78);
    EXPECT_EQ(keyboard_peek_key(), std::nullopt);
}

TEST_F(MachineKeyboardPipeTest, TypedAheadKeysComeBeforeStandardInput) {
    type("b");
    ASSERT_TRUE(type_ahead(0x3B00));
    EXPECT_EQ(keyboard_peek_key(), 0x3B00);
    EXPECT_EQ(keyboard_read_key(), 0x3B00);
    EXPECT_EQ(keyboard_read_key(), 0x3062);
}

TEST_F(MachineKeyboardPipeTest, TheKeyBufferHoldsFifteenKeysInOrder) {
    for (std::uint16_t k = 1; k <= key_buffer_size; ++k) {
        EXPECT_TRUE(type_ahead(k));
    }
    // One key too many is refused, and the empty peek after the loop shows that it was not stored.
    EXPECT_FALSE(type_ahead(0x4800));
    for (std::uint16_t k = 1; k <= key_buffer_size; ++k) {
        EXPECT_EQ(keyboard_read_key(), k);
    }
    EXPECT_EQ(keyboard_peek_key(), std::nullopt);
    EXPECT_EQ(keyboard_shift_flags(), 0);
}

// A pseudo-terminal whose slave side is standard input for the length of a test.
class MachineKeyboardTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        // The name is copied because a later ptsname call may overwrite its buffer.
        slave_name_ = ptsname(master_);
        slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        ASSERT_EQ(tcgetattr(slave_, &original_), 0);
        saved_stdin_ = dup(STDIN_FILENO);
    }

    void TearDown() override {
        // If SetUp stopped early, saved_stdin_ is still -1, so dup2 fails and standard input stays
        // as it was.
        dup2(saved_stdin_, STDIN_FILENO);
        close(saved_stdin_);
        close(slave_);
        close(master_);
    }

    bool raw() const {
        termios now{};
        return tcgetattr(slave_, &now) == 0 && (now.c_lflag & ICANON) == 0;
    }

    // Waits, within a generous bound, until the keyboard has put the terminal in raw mode.
    bool wait_until_raw() const {
        for (int i = 0; i < 10000; ++i) {
            if (raw()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void expect_settings_restored() const {
        termios now{};
        ASSERT_EQ(tcgetattr(slave_, &now), 0);
        EXPECT_EQ(now.c_lflag, original_.c_lflag);
        EXPECT_EQ(now.c_iflag, original_.c_iflag);
        EXPECT_EQ(now.c_oflag, original_.c_oflag);
        // Built from a range, since a control character may be zero and would end a C string.
        EXPECT_EQ(std::string(std::begin(now.c_cc), std::end(now.c_cc)),
                  std::string(std::begin(original_.c_cc), std::end(original_.c_cc)));
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slave_name_;
    termios original_{};

  private:
    int saved_stdin_ = -1;
};

TEST_F(MachineKeyboardTerminalTest, KeysAreReadInRawModeAndTheSettingsComeBack) {
    ASSERT_EQ(dup2(slave_, STDIN_FILENO), STDIN_FILENO);
    const std::string keys = "\r\x1b\x1bOP\x1b[A\x1b[24~x";
    std::thread typist([&] {
        // Keys typed before raw mode would go through the terminal's line editing, which can turn
        // \r into \n and echo them.
        if (wait_until_raw()) {
            (void)!write(master_, keys.data(), keys.size());
        } else { // hang up, so that the reads end in Escapes and fail rather than wait
            close(master_);
            master_ = -1;
        }
    });
    for (std::uint16_t word : {0x1C0D, 0x011B, 0x3B00, 0x4800, 0x8600, 0x2D78}) {
        EXPECT_EQ(keyboard_read_key(), word);
    }
    // The thread may close and change master_, so it must end before master_ is used below.
    typist.join();
    expect_settings_restored();
    // Echoed keys would be waiting on the master side; the timeout of 0 looks without waiting.
    pollfd echo{master_, POLLIN, 0};
    EXPECT_EQ(poll(&echo, 1, 0), 0) << "the keys were echoed";
}

// The keyboard reading in a child process whose controlling terminal is the pseudo-terminal.
[[noreturn]] void read_a_key_on(const std::string& terminal) {
    // Only a session leader without a controlling terminal can take one with TIOCSCTTY, and Ctrl-C
    // typed there signals only processes of that session.
    setsid();
    const int fd = open(terminal.c_str(), O_RDWR);
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0 || dup2(fd, STDIN_FILENO) < 0) {
        _exit(2);
    }
    // Should the read return, the exit status fails the test, as the parent expects death by a
    // signal.
    keyboard_read_key();
    _exit(0);
}

TEST_F(MachineKeyboardTerminalTest, ASignalThatEndsTheProcessWhileReadingRestoresTheTerminal) {
    struct {
        bool ctrl_c; // typed on the terminal, else sent with kill
        int signal;
    } const cases[] = {{true, SIGINT}, {false, SIGTERM}, {false, SIGHUP}};
    for (const auto& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            read_a_key_on(slave_name_);
        }
        const bool became_raw = wait_until_raw();
        // A child that never got to reading is killed, or waitpid would hang.
        if (!became_raw) {
            kill(child, SIGKILL);
        } else if (c.ctrl_c) {
            (void)!write(master_, "\x03", 1);
        } else {
            kill(child, c.signal);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(became_raw) << c.signal;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal;
        // Also a condition for the next case: on a terminal left raw, wait_until_raw would return
        // before the new child reads.
        expect_settings_restored();
    }
}

} // namespace
} // namespace zo::machine
