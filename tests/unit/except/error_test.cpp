#include "except/error.hpp"
#include "except/error_classes.hpp"
#include "machine/memory.hpp"
#include "support/check_interval.hpp"
#include "support/heap_fixture.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace zo {
namespace {

// An error whose text is formatted into the shared buffer with a chosen reservation.
class sized_error : public error {
  public:
    sized_error(std::int32_t reserve, std::string body)
        : error("test", 1), reserve_(reserve), body_(std::move(body)) {}
    const char* text() const override {
        return error_text_buffer.format(reserve_, "%s", body_.c_str());
    }

  private:
    std::int32_t reserve_;
    std::string body_;
};

TEST(ExceptErrorTextBufferTest, ReserveGrowsToEveryLargerNeedAndShrinksPastAHundred) {
    error_text_buffer.reserve(200);
    ASSERT_EQ(error_text_buffer.capacity, 200);
    const struct {
        std::int32_t need;
        std::int16_t capacity_after;
        bool same_block;
    } steps[] = {
        {200, 200, true},  // the same need keeps the block
        {100, 200, true},  // capacity - 100 keeps it
        {99, 99, false},   // capacity - 101 reallocates to the smaller size
        {100, 100, false}, // capacity + 1 reallocates
        {1, 100, true},    // within 100 of the capacity
    };
    // A new block has a new allocation serial even where it reuses the old address.
    const auto serial = [] {
        return global_heap.nodes[global_heap.node_of(error_text_buffer.block)].serial;
    };
    for (const auto& s : steps) {
        const std::uint16_t before = serial();
        error_text_buffer.reserve(s.need);
        EXPECT_EQ(error_text_buffer.capacity, s.capacity_after) << s.need;
        EXPECT_EQ(serial() == before, s.same_block) << s.need;
    }
}

TEST(ExceptErrorTextBufferTest, TheNextTextReplacesTheFirstInTheSameBlock) {
    const sized_error a(40, "first text");
    const sized_error b(40, "second");
    const char* first = a.text();
    const char* second = b.text();
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "second");
}

TEST(ExceptErrorTextBufferTest, TheBufferBlockComesFromTheGlobalHeap) {
    error_text_buffer.reserve(300);
    const std::int16_t k = global_heap.node_of(error_text_buffer.block);
    EXPECT_EQ(global_heap.nodes[k].size, 302u);
    EXPECT_EQ(global_heap.nodes[k].comment, nullptr);
}

// A damaged heap that the checks as you go refuse keeps the buffer's block where it is, as the
// buffer's: a text that needs another size is written into the block when it fits, else into the
// fallback, and nothing of the heap changes; once the heap is sound, the block goes back.
TEST(ExceptErrorTextBufferTest, ABlockTheDamagedHeapRefusesStaysTheBuffersUntilItGoesBack) {
    global_heap.check_every(1);
    error_text_buffer.reserve(40);
    char* const kept = error_text_buffer.owned;
    ASSERT_NE(kept, nullptr);
    void* victim = allocate_plain(10);
    std::byte* const header = static_cast<std::byte*>(victim) - zoheap::header_size;
    const std::uint16_t saved = machine::unchecked_load_word(header);
    machine::unchecked_store_word(header, 0x7777);
    const std::string before = testing::dump_of(global_heap);
    const struct {
        std::int32_t need;
        bool in_the_block;
    } steps[] = {
        {300, false}, // too long for it: the fallback, the block still the buffer's
        {30, true},   // a text it holds goes into it again
        {200, false},
    };
    for (const auto& s : steps) {
        error_text_buffer.reserve(s.need);
        EXPECT_EQ(error_text_buffer.owned, kept) << s.need;
        EXPECT_EQ(error_text_buffer.owned_capacity, 40) << s.need;
        EXPECT_EQ(error_text_buffer.block == kept, s.in_the_block) << s.need;
        EXPECT_GE(error_text_buffer.capacity, s.need) << s.need;
    }
    EXPECT_STREQ(sized_error(150, std::string(149, 'x')).text(), std::string(149, 'x').c_str());
    global_heap.check_every(0);
    EXPECT_EQ(testing::dump_of(global_heap), before);
    machine::unchecked_store_word(header, saved);
    global_heap.check_every(1);
    error_text_buffer.reserve(300);
    EXPECT_EQ(error_text_buffer.block, error_text_buffer.owned);
    EXPECT_EQ(error_text_buffer.capacity, 300);
    EXPECT_LT(global_heap.live_node(kept), 0) << "the kept block went back";
    release_plain(victim);
    global_heap.check_every(testing::check_interval());
}

using ExceptErrorTextBufferDeathTest = ::testing::Test;

// The fatal abort line goes to standard output; death tests read standard error.
void with_stdout_on_stderr() {
    ::dup2(2, 1);
}

TEST(ExceptErrorTextBufferDeathTest, ATextThatFillsTheBufferExactlyIsAFatalAbort) {
    EXPECT_DEATH((with_stdout_on_stderr(), sized_error(10, "0123456789").text()),
                 "\nfatal error! \\[except\\(61\\)\\]\n");
}

TEST(ExceptErrorTextBufferDeathTest, FatalAbortPrintsTheDefaultFormat) {
    EXPECT_DEATH((with_stdout_on_stderr(), fatal_abort("zoheap\\zoheap", 185)),
                 "fatal error! \\[zoheap.zoheap\\(185\\)\\]");
}

// The first output of a process whose heap is already exhausted: the stream buffer cannot be
// taken, and the line is written unbuffered. The child runs from a fresh start, so nothing has
// been printed before.
TEST(ExceptErrorTextBufferDeathTest, FatalAbortAsTheFirstOutputOfAnExhaustedHeapIsStillPrinted) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            with_stdout_on_stderr();
            try {
                for (;;) {
                    allocate_plain(1);
                }
            } catch (const memory_failure&) {
                fatal_abort("zoheap\\zoheap", 122);
            }
        },
        "fatal error! \\[zoheap.zoheap\\(122\\)\\]");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(ExceptErrorTextBufferTest, ATextOfOneLessThanTheCapacityFits) {
    EXPECT_STREQ(sized_error(11, "0123456789").text(), "0123456789");
}

TEST(ExceptErrorUnknownErrorTextTest, WithoutASourceItIsTheDefaultEveryTime) {
    EXPECT_STREQ(unknown_error_text(), "unknown error");
    EXPECT_STREQ(unknown_error_text(), "unknown error");
}

} // namespace
} // namespace zo

namespace zo {
namespace {

// A heap failure must be reportable on the heap that just failed: the text goes to the fallback.
using ExceptErrorTextFallbackTest = ::testing::Test;

TEST(ExceptErrorTextFallbackTest, EmptyListAfterEmptyListStillHasItsTextAndSoHasALongerOne) {
    EXPECT_EXIT(
        {
            error_text_buffer.reserve(0); // no block: the next text needs a new one
            try {
                for (;;) {
                    allocate_plain(1);
                }
            } catch (const memory_failure& e) {
                const bool shown = std::string(e.text()) == "memory failure: EmptyList";
                const std::string long_text(1000, 'x');
                std::exit(shown && sized_error(1001, long_text).text() == long_text ? 0 : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExceptErrorTextFallbackTest, OutOfMemoryAfterOutOfMemoryStillHasItsText) {
    EXPECT_EXIT(
        {
            error_text_buffer.reserve(0);
            // Take every free block whole, so that no byte is left.
            for (std::int32_t k = 0; k < global_heap.node_capacity; ++k) {
                const zoheap_node& n = global_heap.nodes[k];
                if (n.prev != -1 && n.serial == 0 && n.size >= 2) {
                    global_heap.rover = static_cast<std::int16_t>(k);
                    global_heap.allocate(n.size - 2);
                }
            }
            try {
                allocate_plain(1);
            } catch (const memory_error& e) {
                std::exit(std::string(e.text()) == "out of memory allocating 4 bytes" ? 0 : 1);
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zo

namespace zo {
namespace {

TEST(ExceptErrorParseErrorTextTest, ASubjectTooLongForTheBufferIsShownCut) {
    std::string line(40000, 'x');
    char* subject = static_cast<char*>(allocate_plain(line.size() + 1));
    std::memcpy(subject, line.c_str(), line.size() + 1);
    const parse_error e(subject, 3, static_cast<std::int16_t>(39999), "strcvt", 84);
    const std::string text = e.text();
    EXPECT_LT(text.size(), 0x7FFFu);
    EXPECT_EQ(text.rfind("col 40000\n Out of range\n\"xxx", 0), 0u);
    EXPECT_EQ(text.back(), '"');
}

} // namespace
} // namespace zo
