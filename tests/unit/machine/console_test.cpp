// The console's standard output: staged until a flush, in order whatever the sizes, and shown
// through the rendering chosen for it.
#include "machine/console.hpp"

#include "machine/cp437.hpp"
#include "support/fixed_heap.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zo {
namespace {

// File descriptor 1 on a temporary file while it lives.
class stdout_to_file {
  public:
    // The duplicate in saved_ has to be made before descriptor 1 is redirected, as it is the way
    // back to the real output. The two flushes send text that is already waiting to its old
    // destination; without them it would end up in the file and spoil the comparison.
    stdout_to_file() : file_(std::tmpfile()), saved_(::dup(1)) {
        machine::console_flush();
        std::fflush(stdout);
        ::dup2(::fileno(file_), 1);
    }
    // Descriptor 1 is put back before the file is closed. Nothing is flushed here, so text still
    // staged at this point misses the file; a test that wants it there flushes first.
    ~stdout_to_file() {
        ::dup2(saved_, 1);
        ::close(saved_);
        std::fclose(file_);
    }
    // A copy would restore and close the same descriptors a second time.
    stdout_to_file(const stdout_to_file&) = delete;
    stdout_to_file& operator=(const stdout_to_file&) = delete;

    // Takes the size from the file itself and reads from offset 0 with pread, which leaves the
    // file offset alone. Descriptor 1 shares that offset, so a test can look at the output midway
    // and later writes still land at the end.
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
    // A reservation hands out room to be filled directly. The pointer given to console_commit
    // marks the end of what was filled, here all 4 bytes.
    char* room = machine::console_reserve(4);
    std::memcpy(room, "  1:", 4);
    machine::console_commit(room + 4);
    // Nothing has reached the descriptor yet, whichever of the three ways the text was written.
    EXPECT_EQ(out.written(), "");
    machine::console_flush();
    EXPECT_EQ(out.written(), "after 1024 iterations\nfree list at 5, rover at 3\n  1:");
}

TEST(MachineConsoleTest, WritesAndReservationsLargerThanTheStagingAreaKeepTheirOrder) {
    // 1000 bytes more than the staging area holds, so neither a write nor a reservation of this
    // size can fit in it.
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
    // One byte more than the text, for a closing '.' that shows the last reserved byte arrives
    // too. The text before and after it must keep its place around the oversized reservation.
    char* room = machine::console_reserve(large.size() + 1);
    std::memcpy(room, large.data(), large.size());
    room[large.size()] = '.';
    machine::console_commit(room + large.size() + 1);
    machine::console_write(" after", 6);
    EXPECT_EQ(capture.text(), "before " + large + ". after");
}

// What a child process writes to standard output while it runs `body`, standard output being a
// pipe or a file, as the host program of a library would; it ends without exit handlers once stdio
// and the console are flushed.
std::string child_output(bool to_pipe, const std::function<void()>& body) {
    // Both buffers are emptied before the fork, because the child inherits a copy of whatever they
    // hold and would write it a second time.
    machine::console_flush();
    std::fflush(stdout);
    int ends[2];
    std::FILE* file = std::tmpfile();
    EXPECT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(to_pipe ? ends[1] : ::fileno(file), 1);
        ::close(ends[0]);
        ::close(ends[1]);
        body();
        std::fflush(stdout);
        machine::console_flush();
        ::_exit(0);
    }
    ::close(ends[1]);
    // Reading comes before waitpid: a child with more output than the pipe can hold would
    // otherwise block while the parent waits for it. The loop ends once no write end is open,
    // which is why the parent closed its own above. In the file case the child closes its end
    // unused, and the loop ends with no bytes.
    std::string bytes;
    char chunk[4096];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Zero means the child reached its _exit(0); a signal or another exit code would show here.
    EXPECT_EQ(status, 0);
    // The file is read after the child has ended, when its output is complete, and from offset 0,
    // since the child's writes moved the offset it shares with the parent.
    if (!to_pipe) {
        struct stat s {};
        ::fstat(::fileno(file), &s);
        bytes.resize(static_cast<std::size_t>(s.st_size));
        ::pread(::fileno(file), bytes.data(), bytes.size(), 0);
    }
    std::fclose(file);
    return bytes;
}

// Text the host wrote through stdio and iostreams before a dump comes before it, and what it
// wrote after comes after; text written straight to the console keeps its place between the
// host's too, a reservation outside a dump's run among it.
TEST(MachineConsoleTest, OutputKeepsItsOrderWithTheHostsStdioOnAPipeAndAFile) {
    testing::fixed_heap fixture;
    fixture.heap.set_comment(fixture.heap.allocate(40), "kept");
    // Taken in the parent as the expected text; the child dumps its own copy of the same heap.
    const std::string dump = fixture.dump();
    // On a pipe or a file stdio normally holds its text back in a buffer instead of writing each
    // line, so the console's staging and stdio's buffer could easily deliver in the wrong order.
    for (const bool to_pipe : {true, false}) {
        EXPECT_EQ(child_output(to_pipe,
                               [&] {
                                   std::printf("stdio before\n");
                                   std::cout << "cout before\n";
                                   fixture.heap.dump();
                                   std::printf("stdio after\n");
                                   std::cout << "cout after" << std::endl;
                                   std::printf("stdio last\n");
                               }),
                  "stdio before\ncout before\n" + dump + "stdio after\ncout after\nstdio last\n")
            << to_pipe;
        // Here the two outputs alternate without a dump, and the console has staged text before
        // stdio writes its first line.
        EXPECT_EQ(child_output(to_pipe,
                               [] {
                                   machine::console_puts("console 1");
                                   std::printf("stdio 1\n");
                                   machine::console_puts("console 2");
                                   machine::console_flush();
                                   std::printf("stdio 2\n");
                               }),
                  "console 1\nstdio 1\nconsole 2\nstdio 2\n")
            << to_pipe;
        // The body flushes nothing itself, and the ten reserved bytes must still come after the
        // stdio line written before them.
        EXPECT_EQ(child_output(to_pipe,
                               [] {
                                   machine::console_puts("console 1");
                                   std::printf("stdio 1\n");
                                   char* room = machine::console_reserve(10);
                                   std::memcpy(room, "console 2\n", 10);
                                   machine::console_commit(room + 10);
                               }),
                  "console 1\nstdio 1\nconsole 2\n")
            << to_pipe;
    }
}

using machine::console_rendering;
using machine::rendered_byte;

TEST(MachineConsoleTest, TheRenderingsShowTheseBytes) {
    // The visible form writes a control byte as ^ and the character whose code differs in bit
    // 0x40: 0x07 becomes ^G (0x47) and 0x7F becomes ^? (0x3F). From 0x80 up it puts M- before the
    // form of the byte less 0x80: 0x81 gives M-^A, 0xE1 gives M-a and 0xFF gives M-^?.
    const struct {
        unsigned char byte;
        const char* glyph;
        const char* visible;
    } cases[] = {
        {0x0A, "\n", "\n"}, {0x0D, "\r", "\r"},  {0x09, "\t", "\t"},       {0x08, "\b", "\b"},
        {0x00, " ", "^@"},  {0x07, "•", "^G"},   {0x10, "►", "^P"},        {0x1B, "←", "^["},
        {0x1F, "▼", "^_"},  {0x20, " ", " "},    {0x41, "A", "A"},         {0x7E, "~", "~"},
        {0x7F, "⌂", "^?"},  {0x81, "ü", "M-^A"}, {0x84, "ä", "M-^D"},      {0x9B, "¢", "M-^["},
        {0xA0, "á", "M- "}, {0xE1, "ß", "M-a"},  {0xFF, "\u00A0", "M-^?"},
    };
    for (const auto& c : cases) {
        // The byte is streamed as an int, so a failure prints its number and not a raw control
        // character.
        EXPECT_EQ(rendered_byte(console_rendering::glyphs, c.byte), c.glyph) << int{c.byte};
        EXPECT_EQ(rendered_byte(console_rendering::visible, c.byte), c.visible) << int{c.byte};
    }
}

// Glyphs: the four cursor controls stay, every other byte is its picture. Visible: only printable
// ASCII and those four controls come out. Bytes: every byte as it is.
TEST(MachineConsoleTest, EveryByteIsShownAsItsRenderingSays) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::string itself(1, static_cast<char>(byte));
        const bool control = byte == '\n' || byte == '\r' || byte == '\t' || byte == '\b';
        EXPECT_EQ(rendered_byte(console_rendering::bytes, byte), itself) << b;
        EXPECT_EQ(rendered_byte(console_rendering::glyphs, byte),
                  control ? itself : std::string(machine::cp437_glyph(byte)))
            << b;
        const std::string_view visible = rendered_byte(console_rendering::visible, byte);
        // An empty rendering would pass the character loop below unnoticed, and the byte would
        // vanish from the output.
        ASSERT_FALSE(visible.empty()) << b;
        for (const char c : visible) {
            const auto shown = static_cast<unsigned char>(c);
            // Each character shown must lie in 0x20 to 0x7E, unless the byte is one of the four
            // controls and comes out as itself. An escape byte therefore cannot reach a terminal
            // in this rendering.
            EXPECT_TRUE((shown >= 0x20 && shown < 0x7F) || (control && visible == itself)) << b;
        }
    }
}

// Rendering happens at delivery: a capture keeps the bytes as written, standard output shows them.
TEST(MachineConsoleTest, TheRenderingStageShowsWhatIsDeliveredToStandardOutput) {
    // The literal is split after \x10 because a hex escape takes in each hex digit that follows,
    // and the "e" of "error" is one.
    const std::string written = "\x10"
                                "error report:\t\x1b]0;title\x07 f\x81r\r\n";
    {
        machine::console_capture capture;
        // Set while the capture is active, to show that the choice does not alter what a capture
        // keeps.
        machine::set_console_rendering(console_rendering::glyphs);
        machine::console_write(written.data(), written.size());
        EXPECT_EQ(capture.text(), written);
    }
    const struct {
        console_rendering rendering;
        std::string shown;
    } cases[] = {
        {console_rendering::glyphs, "►error report:\t←]0;title• für\r\n"},
        {console_rendering::visible, "^Perror report:\t^[]0;title^G fM-^Ar\r\n"},
        {console_rendering::bytes, written},
    };
    for (const auto& c : cases) {
        stdout_to_file out;
        machine::set_console_rendering(c.rendering);
        machine::console_write(written.data(), written.size());
        machine::console_flush();
        EXPECT_EQ(out.written(), c.shown);
    }
    // Twice the staging size, so the write is delivered at once, under the rendering in force at
    // that moment. Each ► takes three bytes in UTF-8, so the output is three times as long as the
    // input and must still come out whole.
    const std::string large(machine::console_staging_size * 2, '\x10');
    stdout_to_file out;
    machine::set_console_rendering(console_rendering::glyphs);
    machine::console_write(large.data(), large.size());
    // Going back to plain bytes before the check shows that the text was rendered when it was
    // delivered, and it leaves later tests without the glyph rendering.
    machine::set_console_rendering(console_rendering::bytes);
    std::string triangles;
    for (std::size_t i = 0; i < large.size(); ++i) {
        triangles += "►";
    }
    EXPECT_EQ(out.written(), triangles);
}

TEST(MachineConsoleTest, TheLocaleIsTheFirstVariableSetAndItsCodeSetDecides) {
    // LC_ALL goes before LC_CTYPE and LC_CTYPE before LANG, and an empty value counts as unset. Of
    // the chosen value, the part between the dot and an optional @ decides, whatever its case and
    // with or without a hyphen or underscore. Hence "UTF-8" with no dot and "de_DE@utf8" are not
    // UTF-8, while "en_US.UTF-8@euro" is.
    const struct {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "de_DE.utf8", true},
        {nullptr, nullptr, "en_US.UTF-8@euro", true},
        {nullptr, nullptr, "de_DE.Utf_8", true},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "de_DE", false},
        {nullptr, nullptr, "UTF-8", false},
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "de_DE.utf16", false},
        {nullptr, nullptr, "de_DE.utf", false},
        {nullptr, nullptr, "de_DE@utf8", false},
        {"C", nullptr, "C.UTF-8", false},
        {nullptr, "C", "C.UTF-8", false},
        {"", "", "C.UTF-8", true},
        {"", "C.UTF-8", "C", true},
        {"C.UTF-8", "C", "C", true},
    };
    for (const auto& c : cases) {
        // A null pointer must not be streamed as text, so the message prints "-" for an unset
        // variable.
        EXPECT_EQ(machine::locale_is_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

} // namespace
} // namespace zo
