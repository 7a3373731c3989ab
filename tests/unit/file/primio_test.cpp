/*
 * Drives the primio operations (open, read, seek, close) against files put on the fixture's drive
 * and checks both their results and the file_error that a failure raises. An open yields a handle
 * that is marked in handle_open and has its name on record; reads and seeks need that mark, and a
 * close clears it. The later cases inject critical errors into single DOS services, so that the
 * prompt or a retry_hook decides whether the call is repeated. The state they share is global:
 * handle_open, critical_code, last_dos_error and the hook, so the order of steps inside a case
 * matters.
 */
#include "support/file_layer_fixture.hpp"
#include "support/raised.hpp"

#include "machine/console.hpp"
#include "machine/keyboard.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zo {
namespace {

using testing::raised;

class FilePrimioTest : public testing::file_layer_test {};

void expect_error(const file_error& e, std::int16_t code, std::int16_t handle, std::int16_t line) {
    EXPECT_EQ(e.code, code);
    EXPECT_EQ(e.handle, handle);
    EXPECT_STREQ(e.file, "file\\primio");
    EXPECT_EQ(e.line, line);
}

TEST_F(FilePrimioTest, AMissingFileIsRefusedByDosAndItsNameStaysPending) {
    struct {
        const char* text;
        const char* pending;
        std::uint16_t dos_error;
    } const cases[] = {
        {"errors.lng", "errors.lng", 2},
        {"nodir/x.txt", "nodir\\x.txt", 3},
        {"d:x.txt", "D:x.txt", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const file_error e = raised<file_error>([&] { open_for_reading(c.text); });
        // A failed open has no handle to report, so the error carries -1, and primio_name(-1)
        // gives the name that was being opened, already normalised: backslashes for slashes and an
        // upper-case drive letter.
        expect_error(e, 2, -1, 119);
        EXPECT_EQ(e.dos_error, c.dos_error);
        EXPECT_STREQ(primio_name(-1), c.pending);
        EXPECT_EQ(std::string(e.text()),
                  std::string("fileIO error  file ") + c.pending + "\ndiagnostic Open\n");
    }
}

TEST_F(FilePrimioTest, NamesThatDesignateNoOneFileAreRefusedBeforeDosIsAsked) {
    // Eight directories of nine characters, separators included, make 72. The pending name keeps
    // these and loses x.txt, so it ends in a backslash and designates no file.
    const std::string eight_deep = "abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/"
                                   "abcdefgh/abcdefgh/x.txt";
    const std::string fitted = "abcdefgh\\abcdefgh\\abcdefgh\\abcdefgh\\abcdefgh\\abcdefgh\\"
                               "abcdefgh\\";
    struct {
        std::string text;
        std::string pending;
    } const cases[] = {
        {"*.lng", "*.lng"},
        {"a.lng;b.lng", "a.lng;b.lng"},
        {"readme", "readme.*"},
        {"c:/dos/", "C:\\dos\\"},
        {"", ""},
        {eight_deep, fitted},
    };
    // The file exists, yet opening it as "readme" is refused: the missing extension turns the name
    // into readme.*, so the refusal comes from the form of the name and not from the drive.
    put_on_drive("readme", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A marker: finding the same value in the error shows that no DOS call replaced it on the
        // way.
        last_dos_error = 12345;
        const file_error e = raised<file_error>([&] { open_for_reading(c.text.c_str()); });
        expect_error(e, 9, -1, 110);
        EXPECT_EQ(e.dos_error, 12345);
        EXPECT_EQ(primio_name(-1), c.pending);
        EXPECT_STREQ(e.code_text(), "unknown error");
    }
}

TEST_F(FilePrimioTest, ReadSeekAndCloseAFile) {
    put_on_drive("dir/data.txt", "hello world");
    const std::int16_t h = open_for_reading("C:/DIR/DATA.TXT");
    // DOS gives a program its standard handles 0 to 4, so the first file opened gets 5.
    EXPECT_EQ(h, 5);
    EXPECT_EQ(handle_open[h], 1);
    EXPECT_STREQ(primio_name(h), "C:\\dir\\data.txt");
    // A successful open moves the name to its handle, and nothing stays pending.
    EXPECT_EQ(primio_name(-1), nullptr);
    // Origin 2 counts from the end, so offset 0 yields the file's length, the 11 characters of
    // "hello world".
    EXPECT_EQ(primio_seek(h, 0, 2), 11);
    EXPECT_EQ(primio_seek(h, 0, 0), 0);
    char text[16] = {};
    primio_read(h, text, 5);
    EXPECT_STREQ(text, "hello");
    // Origin 1 counts from the current position: 5 after the read, less 2, is 3.
    EXPECT_EQ(primio_seek(h, -2, 1), 3);
    primio_read(h, text, 0);
    primio_close(h);
    EXPECT_EQ(handle_open[h], 0);
    // The name outlives the close, so an error about a closed handle can still say which file it
    // was.
    EXPECT_STREQ(primio_name(h), "C:\\dir\\data.txt");
}

TEST_F(FilePrimioTest, AReadPastTheEndOfTheFileFails) {
    put_on_drive("data.txt", std::string(50, 'x'));
    const std::int16_t h = open_for_reading("data.txt");
    char buffer[100];
    primio_read(h, buffer, 10);
    // After 10 of the 50 bytes, 40 are left. A read that gets fewer bytes than asked for is an
    // error, not a partial success, so callers need not compare counts.
    const file_error e = raised<file_error>([&] { primio_read(h, buffer, 100); });
    expect_error(e, 4, h, 189);
    EXPECT_EQ(std::string(e.text()), "fileIO error  file data.txt\ndiagnostic Read\n");
    primio_close(h);
}

TEST_F(FilePrimioTest, TheAccessModeFollowsTheFlags) {
    put_on_drive("data.txt", "abc");
    struct {
        bool write;
        bool read;
        bool can_read;
    } const cases[] = {{false, true, true}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "write " << c.write << " read " << c.read);
        // The flags are passed in the order write, read. Opened for writing alone, the file
        // refuses the read, and the error carries the DOS code 5.
        const std::int16_t h = primio_open(filename_t("data.txt"), c.write, c.read);
        char buffer[3];
        if (c.can_read) {
            primio_read(h, buffer, 3);
        } else {
            const file_error e = raised<file_error>([&] { primio_read(h, buffer, 3); });
            expect_error(e, 4, h, 189);
            EXPECT_EQ(e.dos_error, 5);
        }
        primio_close(h);
    }
}

TEST_F(FilePrimioTest, HandlesNotOpenHereAreBadOnCloseSeekAndRead) {
    put_on_drive("data.txt", "abc");
    const std::int16_t closed = open_for_reading("data.txt");
    primio_close(closed);
    // Closing -1 raises nothing, unlike the other numbers below, so cleanup code may close a
    // handle variable that was never filled.
    primio_close(-1);
    // These are a handle already closed, one below the first that files get, the numbers on both
    // sides of the table's end (19 and 20), and values far outside it. The range has to be checked
    // before handle_open is indexed, or -2 and 1000 would read outside the table.
    for (const std::int16_t h : {closed, std::int16_t{3}, std::int16_t{19}, std::int16_t{20},
                                 std::int16_t{-2}, std::int16_t{1000}}) {
        SCOPED_TRACE(h);
        char buffer[1];
        expect_error(raised<file_error>([&] { primio_close(h); }), 8, h, 151);
        expect_error(raised<file_error>([&] { primio_seek(h, 0, 0); }), 8, h, 168);
        expect_error(raised<file_error>([&] { primio_read(h, buffer, 1); }), 8, h, 183);
    }
    EXPECT_STREQ(primio_name(closed), "data.txt");
    // Numbers outside the table have no name and yield null, while a closed handle inside it keeps
    // its last one.
    EXPECT_EQ(primio_name(20), nullptr);
    EXPECT_EQ(primio_name(-2), nullptr);
}

TEST_F(FilePrimioTest, ReopeningAHandleNumberReplacesItsName) {
    put_on_drive("a.txt", "a");
    put_on_drive("b.txt", "b");
    const std::int16_t a = open_for_reading("a.txt");
    primio_close(a);
    const std::int16_t b = open_for_reading("b.txt");
    // DOS hands out the lowest free number, so b gets the number that a just gave up, and the old
    // name on record must give way to the new one.
    EXPECT_EQ(b, a);
    EXPECT_STREQ(primio_name(b), "b.txt");
    const std::int16_t second = open_for_reading("a.txt");
    EXPECT_NE(second, b);
    primio_close(second);
    primio_close(b);
}

TEST_F(FilePrimioTest, ASeekThatDosRefusesFails) {
    put_on_drive("data.txt", "abc");
    const std::int16_t h = open_for_reading("data.txt");
    // Ten bytes before the start of the file is a position DOS does not accept.
    const file_error e = raised<file_error>([&] { primio_seek(h, -10, 0); });
    expect_error(e, 3, h, 174);
    primio_close(h);
}

// Counts the questions; answers `answer` and leaves critical_code as it is.
struct counting_hook {
    static inline int asked = 0;
    static inline std::int16_t answer = 0;
    static inline std::string last_message;
    static std::int16_t ask(const char* message, std::int16_t) {
        ++asked;
        last_message = message;
        return answer;
    }
    static void use(std::int16_t with_answer) {
        asked = 0;
        answer = with_answer;
        retry_hook = ask;
    }
};

TEST_F(FilePrimioTest, EnterAtThePromptRepeatsAReadAndEscapeEndsIt) {
    put_on_drive("data.txt", "abcdef");
    install_critical_handler();
    const std::int16_t h = open_for_reading("data.txt");
    char buffer[3] = {};
    const std::string prompt = "Critical Error!\ndata.txt\nCRIT_DrvNotRdy\n@%read\n"
                               "Enter:Retry, ESC:abort\n\n";
    {
        machine::console_capture out;
        machine::inject_critical_error(machine::dos_service::read,
                                       machine::critical_drive_not_ready, 1);
        // The key is typed ahead of the read, so the prompt finds it waiting and the test does not
        // block.
        machine::type_ahead(machine::key_word_enter);
        // The injected error hits one call: the first try fails, Enter repeats it, and the second
        // try delivers the bytes.
        primio_read(h, buffer, 3);
        EXPECT_EQ(out.text(), prompt);
        EXPECT_EQ(std::string(buffer, 3), "abc");
    }
    {
        machine::console_capture out;
        machine::inject_critical_error(machine::dos_service::read,
                                       machine::critical_drive_not_ready, 1);
        machine::type_ahead(machine::key_word_escape);
        const file_error e = raised<file_error>([&] { primio_read(h, buffer, 3); });
        expect_error(e, 4, h, 189);
        EXPECT_EQ(e.dos_error, 21);
        EXPECT_EQ(out.text(), prompt);
    }
    primio_close(h);
}

TEST_F(FilePrimioTest, EveryOperationTellsTheHookItsMessageAndRepeatsOnAYes) {
    put_on_drive("data.txt", "abcdef");
    install_critical_handler();
    counting_hook::use(1);
    struct {
        machine::dos_service service;
        const char* message;
    } const cases[] = {
        {machine::dos_service::open, "@%open"},
        {machine::dos_service::seek, "Unable to seek"},
        {machine::dos_service::read, "@%read"},
        {machine::dos_service::close, "@%close"},
    };
    for (const auto& c : cases) {
        // Each service fails twice and the hook says yes both times, so the third try goes
        // through. Four services with two questions each make the 8 expected below.
        machine::inject_critical_error(c.service, machine::critical_drive_not_ready, 2);
    }
    const std::int16_t h = open_for_reading("data.txt");
    EXPECT_EQ(primio_seek(h, 0, 2), 6);
    char buffer[2];
    // Even a read of zero bytes goes to DOS; otherwise the two errors injected for reads would
    // raise no question and the count would stay at 6.
    primio_read(h, buffer, 0);
    primio_close(h);
    EXPECT_EQ(counting_hook::asked, 8);
    EXPECT_EQ(handle_open[h], 0);
    for (const auto& c : cases) {
        counting_hook::use(0);
        machine::inject_critical_error(c.service, machine::critical_drive_not_ready, 1);
        // Which operation throws depends on the case, and the error itself is checked elsewhere;
        // here the number of questions and the message count.
        try {
            const std::int16_t again = open_for_reading("data.txt");
            primio_seek(again, 0, 0);
            primio_read(again, buffer, 1);
            primio_close(again);
        } catch (const file_error&) {
        }
        EXPECT_EQ(counting_hook::asked, 1) << c.message;
        EXPECT_EQ(counting_hook::last_message, c.message);
        // Clears any failure still waiting for this service, so that the cleanup below and the
        // next case meet a working drive.
        machine::inject_critical_error(c.service, 0, 0);
        // A declined seek, read or close leaves the handle marked open, so it is closed here
        // before the next case opens the file again.
        for (std::int16_t k = 0; k < primio_handle_count; ++k) {
            if (handle_open[k] != 0) {
                primio_close(k);
            }
        }
    }
}

TEST_F(FilePrimioTest, ACloseTheHookDeclinesFailsWhateverDosAnswered) {
    put_on_drive("data.txt", "abc");
    install_critical_handler();
    counting_hook::use(0);
    const std::int16_t h = open_for_reading("data.txt");
    machine::inject_critical_error(machine::dos_service::close, machine::critical_drive_not_ready,
                                   1);
    expect_error(raised<file_error>([&] { primio_close(h); }), 7, h, 158);
    // A failed close keeps the mark, which is what lets the caller try the same handle again.
    EXPECT_EQ(handle_open[h], 1);
    primio_close(h); // the drive is back: the close goes through
    EXPECT_EQ(handle_open[h], 0);

    // A routine that notes the error but has DOS repeat the call: DOS closes the file, and still
    // the close counts as failed because the user declined.
    machine::set_interrupt_vector(
        machine::int_critical_error, {[](machine::interrupt_frame& frame) noexcept {
            // DOS passes the error code in the low byte of DI. Adding 1 keeps critical_code
            // nonzero even for error code 0, since zero means that no error was noted.
            critical_code = static_cast<std::uint16_t>((frame.di & 0xFF) + 1);
            frame.ax = 1;
        }});
    const std::int16_t again = open_for_reading("data.txt");
    machine::inject_critical_error(machine::dos_service::close, machine::critical_drive_not_ready,
                                   1);
    expect_error(raised<file_error>([&] { primio_close(again); }), 7, again, 158);
    EXPECT_EQ(handle_open[again], 1);
    EXPECT_EQ(dos_close(again), -1); // DOS had closed it
    // DOS no longer knows this handle, so another primio_close could not succeed, and the mark has
    // to be cleared by hand.
    handle_open[again] = 0;
}

TEST_F(FilePrimioTest, ACodeLeftByAHookAsksOnlyAboutTheCallThatFailed) {
    put_on_drive("data.txt", "abcdef");
    install_critical_handler();
    const std::int16_t h = open_for_reading("data.txt");
    char buffer[3];

    counting_hook::use(1);
    machine::inject_critical_error(machine::dos_service::read, machine::critical_drive_not_ready,
                                   1);
    // The repeated read succeeds while critical_code may still hold the code of the first try. One
    // question shows that a code left behind does not make a successful call look failed.
    primio_read(h, buffer, 3);
    EXPECT_EQ(counting_hook::asked, 1);

    counting_hook::use(0);
    machine::inject_critical_error(machine::dos_service::read, machine::critical_drive_not_ready,
                                   1);
    raised<file_error>([&] { primio_read(h, buffer, 3); });
    EXPECT_EQ(counting_hook::asked, 1);
    // The hook does not clear the code, so it is still set when the following calls run. They
    // succeed, and the count must stay at 1.
    EXPECT_NE(critical_code, 0);
    EXPECT_EQ(primio_seek(h, 0, 0), 0);
    primio_read(h, buffer, 3);
    primio_close(h);
    EXPECT_EQ(counting_hook::asked, 1);
}

} // namespace
} // namespace zo
