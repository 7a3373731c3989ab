/*
 * Exercises the DOS file services on a temporary drive C: that is an ordinary host folder,
 * checking each answer as DOS gives it: the carry flag for failure, and AX for a handle, a count
 * or an error code. Tests lay out host files first, then reach them through DOS paths, and often
 * look at the host folder again afterwards. Mounted drive, handle table, current directory,
 * transfer address, interrupt vectors and injected faults are reached through free functions, not
 * an object, so fixtures set or restore what their tests depend on, and tests close the handles
 * they open.
 */
#include "support/drive_fixture.hpp"

#include "machine/console.hpp"
#include "machine/dos_files.hpp"
#include "machine/interrupts.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zo::machine {
namespace {

class MachineDosFilesTest : public testing::temporary_drive {
  protected:
    // Opens, reads up to 100 bytes and closes; answers the DOS error code in place of the text
    // when the open fails.
    static std::string contents_or_error(const char* path) {
        // Mode 0 asks for reading only, so files without write permission can be checked too.
        const dos_result open = dos_open_file(path, 0);
        if (open.carry) {
            return "error " + std::to_string(open.ax);
        }
        char buffer[100];
        const dos_result read = dos_read_file(open.ax, buffer, sizeof buffer);
        dos_close_file(open.ax);
        // The buffer is not terminated; the count in AX gives the length, so an empty file yields
        // an empty string.
        return read.carry ? "read error" : std::string(buffer, read.ax);
    }

    // Joins a seek's answer, high word in DX and low word in AX: position 70000 arrives as DX 1
    // and AX 4464, since 65536 + 4464 = 70000. The widening to 32 bits comes before the shift,
    // which would otherwise work on a promoted signed int.
    static std::uint32_t position(const dos_result& r) { return std::uint32_t{r.dx} << 16 | r.ax; }
};

TEST_F(MachineDosFilesTest, DosPathsMapBelowTheMountedFolder) {
    put_on_drive("top.txt", "top");
    put_on_drive("sub/data.txt", "data");
    // Lies beside the drive's folder, one level above its root, so reading "secret" through any
    // path would show that the path had left the drive.
    put(folder_ / "secret.txt", "secret");
    // The error tells which part of the path failed: 2 when only the last name is not found, 3
    // when a directory before it does not exist or is a file, 15 for a drive other than C:, 5 when
    // the path names a directory. A wildcard is not expanded by open, and an empty path counts as
    // a bad path, not as a bad file name.
    struct {
        const char* path;
        const char* expected;
    } const cases[] = {
        {"top.txt", "top"},
        {"TOP.TXT", "top"},
        {"c:top.txt", "top"},
        {"C:\\SUB\\DATA.TXT", "data"},
        {"/sub/data.txt", "data"},
        {"sub\\\\.\\Data.Txt", "data"},
        {"\\SUB\\..\\TOP.TXT", "top"},
        {"..\\..\\TOP.TXT", "top"}, // ".." stops at the root
        {"..\\SECRET.TXT", "error 2"},
        {"SUB\\MISSING.TXT", "error 2"},
        {"NOSUCH\\DATA.TXT", "error 3"},
        {"TOP.TXT\\DATA.TXT", "error 3"},
        {"A:\\TOP.TXT", "error 15"},
        {"SUB", "error 5"},
        {"SUB\\..", "error 5"},
        {"*.TXT", "error 2"},
        {"", "error 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contents_or_error(c.path), c.expected) << c.path;
    }
}

TEST_F(MachineDosFilesTest, LinksLeadingOutsideAndSpecialFilesAreAccessDenied) {
    put_on_drive("sub/data.txt", "data");
    put(folder_ / "secret.txt", "secret");
    std::filesystem::create_directory_symlink(folder_, drive_ / "out");
    std::filesystem::create_symlink(folder_ / "secret.txt", drive_ / "leak.txt");
    // A relative link whose target stays on the drive; it shows that links as such are not
    // refused, only those leading out.
    std::filesystem::create_symlink("sub/data.txt", drive_ / "inner.txt");
    // The target does not exist yet, so a create that followed the link would make a new file
    // outside the drive.
    std::filesystem::create_symlink(folder_ / "made.txt", drive_ / "dangling.txt");
    // Opening a FIFO for reading normally waits for a writer, and there is none here; a plain open
    // would hang the test.
    ASSERT_EQ(mkfifo((drive_ / "pipe").c_str(), 0600), 0);

    EXPECT_EQ(contents_or_error("OUT\\SECRET.TXT"), "error 5");
    EXPECT_EQ(contents_or_error("LEAK.TXT"), "error 5");
    EXPECT_EQ(contents_or_error("INNER.TXT"), "data");
    EXPECT_EQ(contents_or_error("PIPE"), "error 5"); // and it did not block
    for (const char* path : {"DANGLING.TXT", "OUT\\MADE.TXT", "PIPE"}) {
        const dos_result r = dos_create_file(path, 0);
        EXPECT_TRUE(r.carry && r.ax == dos_error_access_denied) << path;
    }
    // One check covers two of the creates: the dangling link and OUT\MADE.TXT both lead to this
    // same host file.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "made.txt"));
}

TEST_F(MachineDosFilesTest, ExactSpellingWinsOverACaseInsensitiveMatch) {
    put_on_drive("abc.txt", "lower");
    put_on_drive("ABC.TXT", "upper");
    EXPECT_EQ(contents_or_error("abc.txt"), "lower");
    EXPECT_EQ(contents_or_error("ABC.TXT"), "upper");
    EXPECT_EQ(contents_or_error("Abc.Txt"), "upper"); // the first in byte order
}

TEST_F(MachineDosFilesTest, NewHandlesAreTheLowestFreeFromFiveUntilNoneIsLeft) {
    put_on_drive("f.txt", "");
    std::vector<std::uint16_t> opened;
    dos_result r{};
    // The loop ends on the first refused open and leaves that answer in r, so its error code can
    // be checked below.
    while (!(r = dos_open_file("F.TXT", 0)).carry) {
        opened.push_back(r.ax);
    }
    EXPECT_EQ(r.ax, dos_error_too_many_open_files);
    // Handles 5 to 19 make 15; the five below them are already in use when a program starts.
    ASSERT_EQ(opened.size(), 15u);
    EXPECT_EQ(opened.front(), 5);
    EXPECT_EQ(opened.back(), 19);

    EXPECT_FALSE(dos_close_file(7).carry);
    EXPECT_FALSE(dos_close_file(9).carry);
    // With 7 and 9 free the lower one is given out. From here 7 is open again and 9 is still
    // closed, which is why the loop below closes all the handles but 9.
    r = dos_open_file("F.TXT", 0);
    EXPECT_EQ(r.ax, 7);
    for (std::uint16_t h : opened) {
        if (h != 9) {
            EXPECT_FALSE(dos_close_file(h).carry) << h;
        }
    }
    EXPECT_EQ(dos_close_file(9).ax, dos_error_invalid_handle);
    // The handle count is itself the first number past the end of the table.
    EXPECT_EQ(dos_close_file(dos_handle_count).ax, dos_error_invalid_handle);
}

// Descriptor 1 closed after start-up, where the host would give the next file: the drive's folder
// and a DOS file are opened elsewhere, so the console's text never goes into the file; the
// console's write fails, which ends the process.
TEST_F(MachineDosFilesTest, AFileOpenedWithStandardOutputClosedNeverGetsTheConsolesText) {
    // Runs in the child process of the exit check, so closing descriptor 1 and mounting again do
    // not touch the test process. Exit codes 2 and 3 mark a failed preparation, apart from the 1
    // that the console's write error must give.
    const auto write_with_output_closed = [this] {
        ::close(STDOUT_FILENO);
        // Mounting again while descriptor 1 is free puts the opening of the drive's folder to the
        // test as well, not only that of the file.
        if (!mount_drive_c(drive_.string())) {
            std::_Exit(2);
        }
        const dos_result created = dos_create_file("OUT.TXT", 0);
        // F_GETFD answers -1 for a descriptor that is not open, which shows that neither the
        // folder nor the new file has landed on 1.
        if (created.carry || dos_write_file(created.ax, "dos", 3).carry ||
            ::fcntl(STDOUT_FILENO, F_GETFD) != -1) {
            std::_Exit(3);
        }
        console_puts("console");
        console_flush();
        // Reached only if the flush returns; status 0 then fails the check for 1.
        std::_Exit(0);
    };
    EXPECT_EXIT(write_with_output_closed(), ::testing::ExitedWithCode(1),
                "write error on standard output: Bad file descriptor");
    // The child wrote to the same host folder, so its file can be read here. Exactly "dos" means
    // that no console text followed it.
    EXPECT_EQ(contents_or_error("OUT.TXT"), "dos");
}

TEST_F(MachineDosFilesTest, AccessModesHoldPerHandle) {
    put_on_drive("f.txt", "abc");
    char buffer[4];
    const dos_result reading = dos_open_file("F.TXT", 0);
    const dos_result writing = dos_open_file("F.TXT", 1);
    // 0x42 is 0x40 | 2: the low bits select reading and writing, and the higher ones must not
    // disturb that choice.
    const dos_result shared = dos_open_file("F.TXT", 0x42); // sharing bits beside read and write
    ASSERT_FALSE(reading.carry || writing.carry || shared.carry);
    EXPECT_EQ(dos_write_file(reading.ax, "x", 1).ax, dos_error_access_denied);
    EXPECT_EQ(dos_read_file(writing.ax, buffer, 1).ax, dos_error_access_denied);
    EXPECT_EQ(dos_read_file(shared.ax, buffer, 1).ax, 1);
    EXPECT_EQ(dos_write_file(shared.ax, "x", 1).ax, 1);
    EXPECT_EQ(dos_open_file("F.TXT", 3).ax, dos_error_invalid_access);
    for (const dos_result& r : {reading, writing, shared}) {
        dos_close_file(r.ax);
    }
}

TEST_F(MachineDosFilesTest, CreateTruncatesAndAZeroByteWriteSetsTheSize) {
    const dos_result created = dos_create_file("NEW.TXT", 0);
    ASSERT_FALSE(created.carry);
    const std::uint16_t h = created.ax;
    EXPECT_EQ(dos_write_file(h, "hello world", 11).ax, 11);
    EXPECT_EQ(position(dos_seek_file(h, 5, 0)), 5u);
    // A write of no bytes cuts the file at the current position, here from 11 bytes to 5. No data
    // is needed, hence the null pointer.
    EXPECT_EQ(dos_write_file(h, nullptr, 0).ax, 0);
    EXPECT_EQ(position(dos_seek_file(h, 0, 2)), 5u);
    dos_close_file(h);
    EXPECT_EQ(contents_or_error("new.txt"), "hello");

    // The lower-case name must find the existing NEW.TXT and empty it; a second file beside it
    // would leave the old one at 5 bytes.
    const dos_result again = dos_create_file("new.txt", 0);
    ASSERT_FALSE(again.carry);
    dos_close_file(again.ax);
    EXPECT_EQ(std::filesystem::file_size(drive_ / "NEW.TXT"), 0u);
}

TEST_F(MachineDosFilesTest, CreateTakesTheAttributeAndRefusesDirectories) {
    const dos_result read_only = dos_create_file("RO.TXT", attribute_read_only);
    ASSERT_FALSE(read_only.carry);
    EXPECT_EQ(dos_write_file(read_only.ax, "x", 1).ax, 1); // the new handle still writes
    dos_close_file(read_only.ax);
    struct stat st {};
    ASSERT_EQ(stat((drive_ / "RO.TXT").c_str(), &st), 0);
    // The mask 0222 covers the write permission of owner, group and others; none may be set.
    EXPECT_EQ(st.st_mode & 0222, 0u);

    EXPECT_EQ(dos_create_file("DIR", attribute_directory).ax, dos_error_access_denied);
    EXPECT_EQ(dos_create_file("NOSUCH\\X.TXT", 0).ax, dos_error_path_not_found);
}

TEST_F(MachineDosFilesTest, SeekAnswersThirtyTwoBitPositions) {
    put_on_drive("big.bin", std::string(70000, 'x'));
    const dos_result open = dos_open_file("BIG.BIN", 0);
    ASSERT_FALSE(open.carry);
    // 70000 does not fit in 16 bits, so this fails if DX is left out. The next two seeks build on
    // it: 70000 - 10 = 69990 from the end, then 5 more from the current position.
    EXPECT_EQ(position(dos_seek_file(open.ax, 0, 2)), 70000u);
    EXPECT_EQ(position(dos_seek_file(open.ax, -10, 2)), 69990u);
    EXPECT_EQ(position(dos_seek_file(open.ax, 5, 1)), 69995u);
    EXPECT_EQ(dos_seek_file(open.ax, 0, 3).ax, dos_error_invalid_function);
    EXPECT_TRUE(dos_seek_file(open.ax, -1, 0).carry);
    dos_close_file(open.ax);
}

// Writes to handles 3 and 4 report all bytes as taken, a read gives 0 bytes as at the end of a
// file, and a seek stays at 0.
TEST_F(MachineDosFilesTest, AuxiliaryAndPrinterHandlesAreNullDevices) {
    char buffer[8];
    EXPECT_EQ(dos_write_file(3, "abc", 3).ax, 3);
    EXPECT_EQ(dos_read_file(3, buffer, sizeof buffer).ax, 0);
    EXPECT_EQ(position(dos_seek_file(4, 10, 0)), 0u);
    EXPECT_EQ(dos_write_file(4, "abc", 3).ax, 3);
}

// A critical-error routine that records how it was entered and answers as told.
struct critical_routine {
    // The vector holds a plain function without an object, so its records are static and outlive a
    // test; SetUp of the fixture resets the count and the answer.
    static inline int calls = 0;
    static inline interrupt_frame entry{};
    // The action handed back in AL: 3 fails the call, 1 repeats it.
    static inline std::uint8_t answer = 3;
    static void enter(interrupt_frame& frame) noexcept {
        ++calls;
        // Copied before AX is changed, so that tests see the registers as the routine received
        // them.
        entry = frame;
        // Replaces AL only and keeps AH.
        frame.ax = static_cast<std::uint16_t>((frame.ax & 0xFF00) | answer);
    }
};

// Keeps the critical-error vector found at the start and puts it back afterwards, so a routine
// installed by one test does not answer for later ones. Installing is left to the test, since the
// behaviour without a routine is checked too.
class MachineDosFilesCriticalErrorTest : public MachineDosFilesTest {
  protected:
    void SetUp() override {
        MachineDosFilesTest::SetUp();
        saved_vector_ = get_interrupt_vector(int_critical_error);
        critical_routine::calls = 0;
        critical_routine::answer = 3;
        put_on_drive("f.txt", "abc");
    }
    void TearDown() override {
        set_interrupt_vector(int_critical_error, saved_vector_);
        MachineDosFilesTest::TearDown();
    }
    static void install() { set_interrupt_vector(int_critical_error, {critical_routine::enter}); }

  private:
    interrupt_vector saved_vector_{};
};

TEST_F(MachineDosFilesCriticalErrorTest,
       AFailedCriticalErrorFailsTheCallWithNineteenPlusItsNumber) {
    struct {
        dos_service service;
        std::uint8_t number;
        std::uint8_t flags; // AH on entry
    } const cases[] = {
        {dos_service::read, critical_drive_not_ready, 0x18},
        {dos_service::write, critical_write_protected, 0x19},
        {dos_service::seek, critical_general_failure, 0x18},
        {dos_service::close, critical_unknown_unit, 0x18},
    };
    // The first round has no routine of the test's own, and the call must fail with the same code
    // as when a routine answers 3.
    for (bool installed : {false, true}) {
        if (installed) {
            install();
        }
        for (const auto& c : cases) {
            critical_routine::calls = 0;
            // Mode 2 opens for both reading and writing, as the same handle serves each service in
            // the table.
            const dos_result open = dos_open_file("F.TXT", 2);
            ASSERT_FALSE(open.carry);
            char buffer[4];
            // One fault only, so the calls after the failed one go through.
            inject_critical_error(c.service, c.number, 1);
            const dos_result r = c.service == dos_service::read ? dos_read_file(open.ax, buffer, 3)
                                 : c.service == dos_service::write ? dos_write_file(open.ax, "x", 1)
                                 : c.service == dos_service::seek  ? dos_seek_file(open.ax, 0, 0)
                                                                   : dos_close_file(open.ax);
            EXPECT_TRUE(r.carry);
            EXPECT_EQ(r.ax, dos_error_critical_base + c.number);
            EXPECT_EQ(critical_routine::calls, installed ? 1 : 0);
            if (installed) {
                EXPECT_EQ(critical_routine::entry.di & 0xFF, c.number);
                // AH carries the flags and AL the drive counted from 0, so a failed write enters
                // with 0x1902. Of the four services only the write has the lowest flag bit set.
                EXPECT_EQ(critical_routine::entry.ax, c.flags << 8 | 2); // drive C:
            }
            // The file has 3 bytes, so reading 3 also shows that the failed call did not move the
            // position.
            EXPECT_EQ(dos_read_file(open.ax, buffer, 3).ax, 3); // the fault has passed
            EXPECT_FALSE(dos_close_file(open.ax).carry);        // a failed close left it open
        }
    }
}

// Two faults and a routine that answers retry: the first two attempts each call the routine, the
// third opens the file.
TEST_F(MachineDosFilesCriticalErrorTest, ARetryAnswerRepeatsTheCallUntilItSucceeds) {
    install();
    critical_routine::answer = 1;
    inject_critical_error(dos_service::open, critical_drive_not_ready, 2);
    const dos_result open = dos_open_file("F.TXT", 0);
    EXPECT_FALSE(open.carry);
    EXPECT_EQ(critical_routine::calls, 2);
    dos_close_file(open.ax);
}

TEST_F(MachineDosFilesCriticalErrorTest, ACountOfZeroEndsAnInjection) {
    inject_critical_error(dos_service::open, critical_drive_not_ready, 5);
    // Without this the five pending faults would make the open below fail, as no retrying routine
    // is installed.
    inject_critical_error(dos_service::open, critical_drive_not_ready, 0);
    EXPECT_EQ(contents_or_error("F.TXT"), "abc");
}

// Searches write their result to the current transfer address and go on from the record found
// there, so SetUp points it at this fixture's own record before any search.
class MachineDosFilesDirectorySearchTest : public MachineDosFilesTest {
  protected:
    void SetUp() override {
        MachineDosFilesTest::SetUp();
        dos_set_dta(&record_);
    }

    // The names a search reports, and the error that ended it.
    std::string names_found(const char* pattern, std::uint16_t attributes) {
        // Gives a line such as "A.TXT B.TXT / 18": names, a slash, then the code that stopped the
        // search. 18 is the normal end; 3 or 15 means the path or drive was refused at the start.
        std::string names;
        dos_result r = dos_find_first_file(pattern, attributes);
        while (!r.carry) {
            names += std::string(record_.name) + ' ';
            r = dos_find_next_file();
        }
        return names + "/ " + std::to_string(r.ax);
    }

    find_record record_{};
};

TEST_F(MachineDosFilesDirectorySearchTest, PatternsMatchEightDotThreeNamesInDirectoryOrder) {
    for (const char* name :
         {"a.txt", "b.txt", "c.lng", "noext", "longname.text", "two.dot.txt", "subdir/inner.txt"}) {
        put_on_drive(name, "");
    }
    // longname.text and two.dot.txt do not fit eight-dot-three and appear in no result. The
    // directory attribute adds directories to the files instead of selecting them alone, and "*"
    // without a dot matches only names without an extension.
    struct {
        const char* pattern;
        std::uint16_t attributes;
        const char* expected;
    } const cases[] = {
        {"*.TXT", 0, "A.TXT B.TXT / 18"},
        {"*.*", 0, "A.TXT B.TXT C.LNG NOEXT / 18"},
        {"*.*", attribute_directory, "A.TXT B.TXT C.LNG NOEXT SUBDIR / 18"},
        {"*", attribute_directory, "NOEXT SUBDIR / 18"},
        {"?.txt", 0, "A.TXT B.TXT / 18"},
        {"A*.*", 0, "A.TXT / 18"},
        {"*.L*", 0, "C.LNG / 18"},
        {"c:\\subdir\\*.*", 0, "INNER.TXT / 18"},
        {"*.XYZ", 0, "/ 18"},
        {"NOSUCH\\*.*", 0, "/ 3"},
        {"Q:*.*", 0, "/ 15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_found(c.pattern, c.attributes), c.expected) << c.pattern;
    }
}

TEST_F(MachineDosFilesDirectorySearchTest, EveryNameThatOpensAndFitsTheRecordIsListed) {
    // Code page 437 letters (\x84 a umlaut, \x82 e acute, \xE1 sharp s) and inner blanks are
    // name characters; a blank at the end of a name would be lost in the record, so that name is
    // not listed.
    for (const char* name : {"\x84rger.txt", "caf\x82.txt", "\xE1.txt", "my file.txt", "ab .txt"}) {
        put_on_drive(name, "");
    }
    // Only ASCII letters are raised to upper case: \x84 and \x82 come back unchanged. The order is
    // by byte value, not by creation, so \x84RGER.TXT follows MY FILE.TXT.
    EXPECT_EQ(names_found("*.*", 0), "CAF\x82.TXT MY FILE.TXT \x84RGER.TXT \xE1.TXT / 18");
    EXPECT_EQ(names_found("?RGER.*", 0), "\x84RGER.TXT / 18");
    for (const char* name : {"CAF\x82.TXT", "MY FILE.TXT", "\x84RGER.TXT", "\xE1.TXT"}) {
        const dos_result open = dos_open_file(name, 0);
        EXPECT_FALSE(open.carry) << name;
        dos_close_file(open.ax);
    }
}

TEST_F(MachineDosFilesDirectorySearchTest, TheRecordCarriesAttributeTimeDateAndSize) {
    put_on_drive("stamp.txt", "12345");
    // Stands for 3 February 2001, 04:05:06 local time: tm_year counts from 1900 and tm_mon from 0.
    // With tm_isdst at -1, mktime works out itself whether summer time applied.
    std::tm local{};
    local.tm_year = 2001 - 1900;
    local.tm_mon = 1;
    local.tm_mday = 3;
    local.tm_hour = 4;
    local.tm_min = 5;
    local.tm_sec = 6;
    local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (drive_ / "stamp.txt").c_str(), times, 0), 0);
    std::filesystem::permissions(drive_ / "stamp.txt", std::filesystem::perms::owner_read);

    ASSERT_FALSE(dos_find_first_file("STAMP.TXT", 0).carry);
    EXPECT_EQ(record_.attribute, attribute_archive | attribute_read_only);
    // Hours, minutes and seconds are packed as 5, 6 and 5 bits. Seconds are kept in steps of two,
    // so 6 is stored as 3, and the word is 8192 + 160 + 3 = 8355.
    EXPECT_EQ(record_.time(), 4 << 11 | 5 << 5 | 6 / 2);
    // The year counts from 1980 and the month from 1: 21 << 9 | 2 << 5 | 3 is 10819.
    EXPECT_EQ(record_.date(), (2001 - 1980) << 9 | 2 << 5 | 3);
    EXPECT_EQ(record_.size(), 5u);
    // Nine characters and four zeros fill all 13 bytes, so leftovers after the name would be
    // noticed too.
    EXPECT_EQ(std::memcmp(record_.name, "STAMP.TXT\0\0\0\0", 13), 0);
}

TEST_F(MachineDosFilesDirectorySearchTest, EachRecordKeepsItsOwnSearch) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        put_on_drive(name, "");
    }
    find_record other{};
    ASSERT_FALSE(dos_find_first_file("*.TXT", 0).carry);
    dos_set_dta(&other);
    ASSERT_FALSE(dos_find_first_file("C.*", 0).carry);
    dos_set_dta(&record_);
    // The search for C.* came in between, yet this one goes on after A.TXT, because its state
    // belongs to the record and not to the service.
    ASSERT_FALSE(dos_find_next_file().carry);
    EXPECT_STREQ(record_.name, "B.TXT");
    dos_set_dta(&other);
    EXPECT_EQ(dos_find_next_file().ax, dos_error_no_more_files);
    EXPECT_STREQ(other.name, "C.TXT");
}

TEST_F(MachineDosFilesDirectorySearchTest, FindNextWithoutASearchAnswersNoMoreFiles) {
    // The fixture's record is still all zeros here, since no search has filled it.
    const dos_result r = dos_find_next_file();
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, dos_error_no_more_files);
}

TEST_F(MachineDosFilesTest, CurrentDirectoryFollowsChangeDirectory) {
    put_on_drive("sub/deep/data.txt", "deep");
    char text[current_directory_size];
    // Drive 0 means the current drive, 1 is A: and 3 is C:. The text has neither drive letter nor
    // leading backslash, so the root is an empty string.
    const auto current = [&text](std::uint8_t drive) {
        const dos_result r = dos_get_current_directory(drive, text);
        return r.carry ? "error " + std::to_string(r.ax) : std::string(text);
    };
    EXPECT_EQ(current(0), "");
    EXPECT_FALSE(dos_change_directory("sub\\Deep").carry);
    EXPECT_EQ(current(0), "SUB\\DEEP");
    EXPECT_EQ(contents_or_error("DATA.TXT"), "deep");
    EXPECT_EQ(contents_or_error("..\\DEEP\\DATA.TXT"), "deep");
    EXPECT_FALSE(dos_change_directory("..").carry);
    EXPECT_EQ(current(3), "SUB");
    EXPECT_EQ(dos_change_directory("MISSING").ax, dos_error_path_not_found);
    EXPECT_EQ(dos_change_directory("A:\\").ax, dos_error_invalid_drive);
    EXPECT_EQ(current(1), "error 15");
    // The two refused changes above must leave the current directory as it was.
    EXPECT_EQ(current(0), "SUB");
    EXPECT_FALSE(dos_change_directory("..\\..\\..").carry);
    EXPECT_EQ(current(0), "");
    EXPECT_FALSE(dos_change_directory("\\SUB").carry);
    // Mounting again, even the same folder, returns to the root; SUB must not survive it.
    ASSERT_TRUE(mount_drive_c(drive_.string()));
    EXPECT_EQ(current(0), "");
}

TEST_F(MachineDosFilesTest, TheCurrentDirectoryNeverOutgrowsItsBuffer) {
    std::string path; // 8 characters, then 9 more for each level: 62 after 7 levels, 71 after 8
    std::filesystem::path host = drive_;
    for (int level = 0; level < 8; ++level) {
        path += level == 0 ? "DIRECTRY" : "\\DIRECTRY";
        host /= "DIRECTRY";
    }
    // All eight levels exist on the host, so the refusal below can come only from the length of
    // the path.
    std::filesystem::create_directories(host);
    EXPECT_EQ(dos_change_directory(path.c_str()).ax, dos_error_path_not_found);
    // The first 62 characters are exactly seven levels, 8 + 6 * 9, with no trailing backslash. The
    // path is relative, so it also needs the refused change to have left the root current.
    EXPECT_FALSE(dos_change_directory(path.substr(0, 62).c_str()).carry);
}

} // namespace
} // namespace zo::machine
