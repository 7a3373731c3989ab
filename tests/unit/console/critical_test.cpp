/*
 * Exercises critical-error handling from the interrupt up to the person at the keyboard. Raised
 * interrupts and injected DOS failures supply the error, typed-ahead BIOS key words supply the
 * answer, and a console capture collects the text to compare. The pieces share critical_code: the
 * installed routine records it, the prompt picks its description by it and leaves it 0, so tests
 * that call the prompt directly set it first. Two tests run the prompt in a child process, one for
 * its language texts and one for a real terminal.
 */
#include "support/file_layer_fixture.hpp"
#include "support/message_source_fixture.hpp"
#include "support/raised.hpp"

#include "console/keyboard.hpp"
#include "machine/console.hpp"
#include "machine/keyboard.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zo {
namespace {

using testing::raised;

class ConsoleCriticalTest : public testing::file_layer_test {};

// A key word holds the scan code in its high byte and the character in its low byte; F1 has no
// character, so its low byte is 0. Neither key answers the prompt.
constexpr std::uint16_t key_word_x = 0x2D78;
constexpr std::uint16_t key_word_f1 = 0x3B00;

TEST_F(ConsoleCriticalTest, TheRecordingRoutineNotesTheCodePlusOneAndFailsTheCall) {
    install_critical_handler();
    // The low byte of DI carries the error: 0xAB02 gives 2 + 1 = 3, and the 0xAB is ignored. In
    // the returned AX only the low byte changes, to 3, which tells DOS to fail the call.
    const machine::interrupt_frame frame =
        machine::raise_interrupt(machine::int_critical_error, {0x1802, 0xAB02});
    EXPECT_EQ(critical_code, 3);
    EXPECT_EQ(frame.ax, 0x1803);
    EXPECT_EQ(frame.di, 0xAB02);
    // 255 + 1 must come out as 256; a sum kept in one byte would wrap to 0, the value that stands
    // for no error.
    machine::raise_interrupt(machine::int_critical_error, {0, 0x00FF});
    EXPECT_EQ(critical_code, 256);
}

TEST_F(ConsoleCriticalTest, ThePromptShowsFiveLinesAndWaitsForEnterOrEscape) {
    // The line after the title stays empty in each case, where an open that fails shows its file
    // name.
    struct {
        const char* message;
        std::int16_t handle;
        std::uint16_t key;
        std::int16_t answer;
        const char* shown;
    } const cases[] = {
        {"Unable to seek", 25, machine::key_word_enter, 1,
         "Critical Error!\n\nCRIT_DrvNotRdy\nUnable to seek\nEnter:Retry, ESC:abort\n\n"},
        {"@%close", -1, machine::key_word_escape, 0,
         "Critical Error!\n\nCRIT_DrvNotRdy\n@%close\nEnter:Retry, ESC:abort\n\n"},
        {"@x", 19, machine::key_word_escape, 0,
         "Critical Error!\n\nCRIT_DrvNotRdy\n@x\nEnter:Retry, ESC:abort\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        machine::console_capture out;
        critical_code = 3;
        // Two keys that are no answer come first and must be skipped.
        machine::type_ahead(key_word_x);
        machine::type_ahead(key_word_f1);
        machine::type_ahead(c.key);
        machine::type_ahead(key_word_x);
        EXPECT_EQ(critical_prompt(c.message, c.handle), c.answer);
        EXPECT_EQ(out.text(), c.shown);
        EXPECT_EQ(critical_code, 0);
        EXPECT_EQ(get_key(), 'x'); // the key after the answer is left waiting
        EXPECT_EQ(key_waiting(), 0);
    }
}

TEST_F(ConsoleCriticalTest, EnterRepeatsAnOpenOfADriveThatWasNotReady) {
    put_on_drive("errors.lng", "x");
    install_critical_handler();
    machine::console_capture out;
    // One Enter is typed and one prompt expected, so the repeated open has to succeed.
    machine::inject_critical_error(machine::dos_service::open, machine::critical_drive_not_ready,
                                   1);
    machine::type_ahead(machine::key_word_enter);
    const std::int16_t h = open_for_reading("errors.lng");
    EXPECT_EQ(out.text(),
              "Critical Error!\nerrors.lng\nCRIT_DrvNotRdy\n@%open\nEnter:Retry, ESC:abort\n\n");
    primio_close(h);
}

TEST_F(ConsoleCriticalTest, WithoutTheHandlerAMissingDiskJustFailsTheCall) {
    put_on_drive("errors.lng", "x");
    // With a null vector nothing records the error or prompts, so critical_code stays 0 and the
    // failure arrives only as an exception. Its 21 is the DOS error number for a drive that is not
    // ready.
    machine::set_interrupt_vector(machine::int_critical_error, {nullptr});
    machine::console_capture out;
    machine::inject_critical_error(machine::dos_service::open, machine::critical_drive_not_ready,
                                   1);
    const file_error e = raised<file_error>([] { open_for_reading("errors.lng"); });
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.dos_error, 21);
    EXPECT_EQ(critical_code, 0);
    EXPECT_EQ(out.text(), "");
}

// The prompt's table is process-wide and consulted once, so the translation runs in a child.
TEST_F(ConsoleCriticalTest, TheLanguageFileGivesThePromptAndOperationTexts) {
    // The child compares the text itself and reports by exit status. Code 3 counts from zero in
    // the list of critical codes, which selects "nicht bereit".
    EXPECT_EXIT(
        {
            testing::test_source src({{"@%prompts", {"Kritischer Fehler!", "Enter/ESC"}},
                                      {"@%read", {"Lesen"}},
                                      {"critical codes", {"ok", "a", "b", "nicht bereit"}}});
            std::string shown;
            {
                machine::console_capture out;
                critical_code = 3;
                machine::type_ahead(machine::key_word_enter);
                critical_prompt("@%read", 30);
                shown = out.text();
            }
            std::exit(shown == "Kritischer Fehler!\n\nnicht bereit\nLesen\nEnter/ESC\n\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Runs the prompt in a child whose standard input and output are a new pseudo-terminal, types
// `typed` once the prompt has been shown, and answers the child's exit status and what it showed.
std::pair<int, std::string> prompt_on_terminal(const char* typed) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const std::string slave_name = ptsname(master);
    // Output still buffered at the fork would be held by both processes and could appear twice.
    machine::console_flush();
    const pid_t child = fork();
    if (child == 0) {
        const int slave = open(slave_name.c_str(), O_RDWR);
        dup2(slave, 0);
        dup2(slave, 1);
        critical_code = 3;
        // The answer, 0 or 1, becomes the exit status; _exit keeps the child from running the test
        // program's exit handlers.
        _exit(critical_prompt("@%read", -1));
    }
    std::string shown;
    // The prompt may arrive in pieces, so reading goes on until its last words. If the child ends
    // early the read fails, which stops the loop.
    while (shown.find("ESC:abort") == std::string::npos) {
        char bytes[256];
        const ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) {
            break;
        }
        shown.append(bytes, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(write(master, typed, std::strlen(typed)), static_cast<ssize_t>(std::strlen(typed)));
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    // A child that did not exit normally gives -1, which matches no expected answer.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown};
}

TEST_F(ConsoleCriticalTest, OnATerminalEnterRetriesAndEscapeAborts) {
    struct {
        const char* typed;
        int answer;
    } const cases[] = {{"x\r", 1}, {"\x1B", 0}};
    for (const auto& c : cases) {
        const auto [answer, shown] = prompt_on_terminal(c.typed);
        EXPECT_EQ(answer, c.answer);
        // Only phrases are sought, because a terminal may turn a newline into carriage return and
        // newline.
        EXPECT_NE(shown.find("Critical Error!"), std::string::npos) << shown;
        EXPECT_NE(shown.find("CRIT_DrvNotRdy"), std::string::npos) << shown;
    }
}

} // namespace
} // namespace zo
