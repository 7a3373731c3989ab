/*
 * Runs the DOS file, search, memory and mouse routines against the machine layer, on a temporary
 * drive or a small memory arena. Most checks concern two channels, the answer of a routine and the
 * global `last_dos_error`. The handle routines write that word only on failure, the search and
 * directory routines also on success, and the memory routines leave it alone. The tests therefore
 * often plant a value in it first and look whether it survived. The fixtures build on one another,
 * so a derived SetUp calls its base before it uses the drive.
 */
#include "support/drive_fixture.hpp"

#include "file/dos.hpp"
#include "machine/interrupts.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

namespace zo {
namespace {

// A mounted temporary drive; `last_dos_error` is put back as it was.
class FileDosTest : public testing::temporary_drive {
  protected:
    // The drive has to be mounted by the base before a file can be put on it. The length of 40 is
    // what the read and seek tests count on.
    void SetUp() override {
        temporary_drive::SetUp();
        saved_error_ = last_dos_error;
        put_on_drive("forty.txt", std::string(40, 'x'));
    }
    void TearDown() override {
        last_dos_error = saved_error_;
        temporary_drive::TearDown();
    }

  private:
    std::uint16_t saved_error_ = 0;
};

TEST_F(FileDosTest, OpeningAMissingFileAnswersMinusOneAndFileNotFound) {
    // Cleared first, so that the 2 below can only come from this call.
    last_dos_error = 0;
    EXPECT_EQ(dos_open("errors.lng", 0), -1);
    EXPECT_EQ(last_dos_error, 2);
}

TEST_F(FileDosTest, HandleRoutinesWriteTheErrorOnlyWhenTheyFail) {
    const std::int16_t h = dos_open("FORTY.TXT", 0);
    // DOS gives handles 0 to 4 to the standard devices, so a newly opened file gets 5 or more. The
    // name also shows that case does not matter, as the file was put there as "forty.txt".
    ASSERT_GE(h, 5);
    char buffer[100];
    // Handle 19 is not open. The error it leaves is the marker for the successful calls that
    // follow, none of which may change it.
    EXPECT_EQ(dos_read(19, buffer, 10), -1);
    EXPECT_EQ(last_dos_error, machine::dos_error_invalid_handle);
    EXPECT_EQ(dos_read(h, buffer, 100), 40); // fewer than asked at the end
    EXPECT_EQ(dos_read(h, buffer, 100), 0);  // at the end: 0, not -1
    EXPECT_EQ(dos_seek(h, 0, 0), 0);
    EXPECT_EQ(dos_close(h), 0);
    // Two reads, a seek and a close have succeeded since the failed read, and its error still
    // stands.
    EXPECT_EQ(last_dos_error, machine::dos_error_invalid_handle);
    EXPECT_EQ(dos_close(h), -1);
    EXPECT_EQ(dos_close(-1), -1);
}

TEST_F(FileDosTest, SeekAnswersTheSizeFromTheEndAndAllBitsSetOnFailure) {
    const std::int16_t h = dos_open("forty.txt", 2);
    ASSERT_GE(h, 5);
    // Origin 2 counts from the end, so offset 0 gives the size. Origin 1 in the next call counts
    // from the current position: 40 - 4 = 36.
    EXPECT_EQ(dos_seek(h, 0, 2), 40);
    EXPECT_EQ(dos_seek(h, -4, 1), 36);
    // There is no origin 7. The failure is -1 as a signed number, which is the same as all 32 bits
    // set.
    const std::int32_t failed = dos_seek(h, 0, 7);
    EXPECT_EQ(static_cast<std::uint32_t>(failed), 0xFFFFFFFFu);
    EXPECT_EQ(last_dos_error, machine::dos_error_invalid_function);
    dos_close(h);
}

TEST_F(FileDosTest, WriteAndCreateAnswerAsTheOtherHandleRoutines) {
    const std::int16_t h = dos_create("made.txt", 0);
    ASSERT_GE(h, 5);
    EXPECT_EQ(dos_write(h, "abc", 3), 3);
    EXPECT_EQ(dos_seek(h, 0, 2), 3);
    EXPECT_EQ(dos_close(h), 0);
    // The directory is missing, not just the file, so the error is path not found and not file not
    // found.
    EXPECT_EQ(dos_create("nosuch\\made.txt", 0), -1);
    EXPECT_EQ(last_dos_error, machine::dos_error_path_not_found);
    // The handle was closed above, so its number is no longer valid.
    EXPECT_EQ(dos_write(h, "abc", 3), -1);
    EXPECT_EQ(last_dos_error, machine::dos_error_invalid_handle);
}

// The critical-error routine as the library installs it: it fails every call.
void fail_the_call(machine::interrupt_frame& frame) noexcept {
    // Only the low byte, AL, is replaced: there 3 tells DOS to fail the call. The high byte is
    // kept as it came.
    frame.ax = static_cast<std::uint16_t>((frame.ax & 0xFF00) | 3);
}

TEST_F(FileDosTest, ACriticalErrorFailsTheRoutineWithNineteenPlusItsNumber) {
    // The vector is shared by the whole machine, so it is saved here and put back after the loop.
    const machine::interrupt_vector saved =
        machine::get_interrupt_vector(machine::int_critical_error);
    // An empty routine and one that answers "fail" must lead to the same result. The error is 19
    // plus the number of the critical error; drive not ready is number 2, which gives 21.
    for (machine::interrupt_routine routine : {machine::interrupt_routine{}, &fail_the_call}) {
        machine::set_interrupt_vector(machine::int_critical_error, {routine});
        machine::inject_critical_error(machine::dos_service::open,
                                       machine::critical_drive_not_ready, 1);
        EXPECT_EQ(dos_open("FORTY.TXT", 0), -1);
        EXPECT_EQ(last_dos_error, 21);
    }
    machine::set_interrupt_vector(machine::int_critical_error, saved);
}

// A DOS memory arena of 64 paragraphs over a local buffer: its free block starts at segment 2.
class FileDosMemoryTest : public FileDosTest {
  protected:
    // A DOS memory control block fills the paragraph just before the block it describes and holds
    // the size in paragraphs as a word at offset 3. That offset is odd, so the word is copied out
    // instead of read through a pointer. The block must be one that dos_allocate gave out, never
    // null.
    std::uint16_t paragraphs_of(const void* block) const {
        std::uint16_t size;
        std::memcpy(&size, static_cast<const std::byte*>(block) - 16 + 3, 2); // in its MCB
        return size;
    }
    std::uint16_t segment_of(const void* block) const {
        return static_cast<std::uint16_t>((static_cast<const std::byte*>(block) - arena_) / 16);
    }

    // The arena is declared before `memory_`, which works on it, so it is initialised first and
    // destroyed last.
    alignas(16) std::byte arena_[64 * 16]{};
    machine::dos_memory memory_{std::span<std::byte>(arena_), 0, 1, 0x0100};
};

TEST_F(FileDosMemoryTest, AllocationRoundsBytesUpToParagraphs) {
    struct {
        std::uint32_t bytes;
        std::uint16_t paragraphs;
    } const cases[] = {{1, 1}, {16, 1}, {17, 2}, {160, 10}, {161, 11}};
    // Sizes are rounded up to 16 bytes: 160 bytes need 10 paragraphs and 161 need 11. Each block
    // is released before the next case, which is why every one starts at segment 2 again.
    for (const auto& c : cases) {
        void* block = dos_allocate(c.bytes, memory_);
        ASSERT_NE(block, nullptr) << c.bytes;
        EXPECT_EQ(segment_of(block), 2) << c.bytes;
        EXPECT_EQ(paragraphs_of(block), c.paragraphs) << c.bytes;
        dos_release(block, memory_);
    }
}

TEST_F(FileDosMemoryTest, ARefusedAllocationIsNullAndLeavesTheErrorAlone) {
    last_dos_error = 1234;
    // Of the 64 paragraphs the free block begins at the third, so 62 can be given out and 63
    // cannot.
    EXPECT_EQ(dos_allocate(63 * 16, memory_), nullptr);     // one paragraph too many
    EXPECT_EQ(dos_allocate(0xFFFFFFFFu, memory_), nullptr); // beyond any DOS request
    // This is 65536 paragraphs, one more than a 16-bit count can hold; cut to 16 bits the request
    // would become zero.
    EXPECT_EQ(dos_allocate(65536u * 16, machine::dos_memory_services()), nullptr);
    EXPECT_EQ(last_dos_error, 1234);
    void* block = dos_allocate(62 * 16, memory_);
    ASSERT_NE(block, nullptr);
    dos_release(nullptr, memory_); // refused, and not reported
    dos_release(block, memory_);
    EXPECT_EQ(last_dos_error, 1234);
    // The largest block can be had again at the same address, so the release worked and the
    // refused null release did no harm.
    EXPECT_EQ(dos_allocate(62 * 16, memory_), block);
}

class FileDosSearchTest : public FileDosTest {
  protected:
    void SetUp() override {
        FileDosTest::SetUp();
        put_on_drive("a.lng", "");
        put_on_drive("b.lng", "");
        // The transfer area is one setting for the whole program. Pointing it at a known record
        // lets the tests see whether a search puts it back.
        machine::dos_set_dta(&program_area_);
    }
    find_record program_area_{};
};

TEST_F(FileDosSearchTest, FindNextAfterTheLastMatchAnswersZeroWithNoMoreFiles) {
    find_record record{};
    last_dos_error = 99;
    EXPECT_EQ(dos_find_first("*.LNG", &record, 0), 1);
    EXPECT_EQ(last_dos_error, 0); // the word DOS answers, also on success
    EXPECT_STREQ(record.name, "A.LNG");
    EXPECT_EQ(dos_find_next(&record), 1);
    EXPECT_STREQ(record.name, "B.LNG");
    EXPECT_EQ(dos_find_next(&record), 0);
    EXPECT_EQ(last_dos_error, machine::dos_error_no_more_files);
    // The search fills the caller's record, yet afterwards the transfer area is again the one set
    // before, and the comparison below shows that no byte of it was written.
    EXPECT_EQ(machine::dos_get_dta(), &program_area_);
    const find_record untouched{};
    EXPECT_EQ(std::memcmp(&program_area_, &untouched, sizeof untouched), 0);
}

TEST_F(FileDosSearchTest, AFailedFindFirstAnswersZeroAndKeepsTheTransferArea) {
    find_record record{};
    EXPECT_EQ(dos_find_first("nosuch\\*.*", &record, 0), 0);
    EXPECT_EQ(last_dos_error, machine::dos_error_path_not_found);
    // The transfer area is put back on the failing path as well.
    EXPECT_EQ(machine::dos_get_dta(), &program_area_);
}

TEST_F(FileDosTest, CurrentDirectoryOfTheRootIsTheEmptyText) {
    char buffer[64];
    // Filled with a visible character, so an empty text can only come from a terminator the
    // routine wrote.
    std::memset(buffer, '?', sizeof buffer);
    last_dos_error = 99;
    EXPECT_EQ(dos_current_directory(0, buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(last_dos_error, 0);
    EXPECT_EQ(dos_current_directory(0x0104, buffer), 0); // the low byte: drive D:
    EXPECT_EQ(last_dos_error, machine::dos_error_invalid_drive);
}

TEST(FileDosMouseTest, WithoutAMouseDriverResetAnswersNoMouse) {
    EXPECT_EQ(mouse_call(0), 0);
    // Starting from 1 shows that the zeros below are written by the query and not left over.
    std::uint16_t results[4] = {1, 1, 1, 1};
    mouse_query(0, results);
    EXPECT_EQ(results[0], 0); // status: no driver
    EXPECT_EQ(results[1], 0); // buttons
    const std::uint16_t masks[32] = {};
    // Nothing is expected of this call but that it returns when there is no driver.
    mouse_cursor_shape(0, 0, masks);
}

} // namespace
} // namespace zo
