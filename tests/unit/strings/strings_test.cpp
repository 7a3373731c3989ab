/*
 * Pins the exact bytes that the string helpers leave behind: filling, ASCII case change,
 * splitting, copying and appending under a limit, and copying to the heap. Most of the tests walk
 * a table of rows and name the failing row with SCOPED_TRACE. The texts sit in writable local
 * buffers, because the helpers work in place, and the checks read those buffers back. A shared
 * fixture compares the heap blocks in use around each test, so a copy that is not released fails
 * the test that made it.
 */
#include "strings/strings.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include "except/error_classes.hpp"
#include "machine/memory.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::raised;

// gtest builds a new fixture object for each test, so the member initializer counts the blocks
// just before the body runs and TearDown compares just after it.
class StringsTest : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_EQ(testing::blocks_in_use(), blocks_before_); }

  private:
    std::uint16_t blocks_before_ = testing::blocks_in_use();
};

// Runs f and expects the string-limit error of the error module from it.
template <class F> void expect_string_limit_error(F&& f) {
    const message_error e = raised<message_error>([&] { f(); });
    EXPECT_STREQ(e.message, "@$strlimit");
    EXPECT_STREQ(e.file, "except");
    // The file and line are part of what is expected, so the right text raised under another line
    // number still fails.
    EXPECT_EQ(e.line, 166);
}

TEST_F(StringsTest, FillWritesCountCopiesAndANulFromEvenAndOddStarts) {
    struct fill {
        int offset;
        char c;
        std::uint16_t n;
    };
    // A count of 0 still writes the NUL, and filling with '\0' still counts: eight of them plus
    // the closing one.
    const fill cases[] = {
        {0, '.', 3}, {1, '.', 3}, {0, '*', 4},  {1, '*', 4}, {1, '*', 1},
        {0, '-', 0}, {1, '-', 0}, {0, '\0', 8}, {1, 'x', 9},
    };
    for (const fill& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " count " << c.n);
        // The alignment makes offset 0 an even address and offset 1 an odd one; the '#' bytes then
        // show what str_fill left alone. Offset 1 with three dots must give "#..." and a NUL, with
        // '#' again at index 5.
        alignas(2) char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        str_fill(buffer + c.offset, c.c, c.n);
        const std::string expected =
            std::string(static_cast<std::size_t>(c.offset), '#') + std::string(c.n, c.c) + '\0';
        EXPECT_EQ(std::string(buffer, expected.size()), expected);
        EXPECT_EQ(buffer[expected.size()], '#'); // nothing past the NUL
    }
}

TEST_F(StringsTest, CaseOfOneCharacterChangesOnlyAsciiLetters) {
    struct character {
        std::uint16_t c;
        std::uint16_t upper;
        std::uint16_t lower;
    };
    // The characters '@', '[', '`' and '{' are the direct neighbours of the two letter ranges.
    // Adding 0x100 to a letter keeps its low byte, so a conversion that looked at only that byte
    // would change it.
    const character cases[] = {
        {'a', 'A', 'a'},
        {'z', 'Z', 'z'},
        {'A', 'A', 'a'},
        {'Z', 'Z', 'z'},
        {'{', '{', '{'},
        {'`', '`', '`'},
        {'@', '@', '@'},
        {'[', '[', '['},
        {0x84, 0x84, 0x84},
        {0x100 + 'a', 0x100 + 'a', 0x100 + 'a'},
        {0x100 + 'A', 0x100 + 'A', 0x100 + 'A'},
    };
    for (const character& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(char_upper(c.c), c.upper);
        EXPECT_EQ(char_lower(c.c), c.lower);
    }
}

TEST_F(StringsTest, CaseOfATextChangesAsciiLettersInPlace) {
    char text[] = "Errors.lng \x84\xE9z{";
    str_upper(text);
    EXPECT_STREQ(text, "ERRORS.LNG \x84\xE9Z{");
    str_lower(text);
    EXPECT_STREQ(text, "errors.lng \x84\xE9z{");
}

TEST_F(StringsTest, SplitCutsAtDelimitersUntilEveryFieldIsSet) {
    struct split {
        const char* text;
        std::uint16_t count;
        std::vector<std::optional<std::string>> fields;
    };
    // The last field takes the rest of the text uncut, so "a,b,c" into 2 gives "a" and "b,c";
    // fields left over are null. A trailing delimiter yields one more field, an empty one.
    const split cases[] = {
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,b,c", 5, {"a", "b", "c", std::nullopt, std::nullopt}},
        {"a,b,c", 1, {"a,b,c"}},
        {"a,,b", 3, {"a", "", "b"}},
        {"a,", 3, {"a", "", std::nullopt}},
        {"", 2, {"", std::nullopt}},
    };
    for (const split& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " into " << c.count);
        std::string text = c.text;
        std::vector<char*> fields(c.count);
        str_split(fields.data(), c.count, text.data(), ',');
        EXPECT_EQ(fields[0], text.data());
        for (std::size_t k = 0; k < c.fields.size(); ++k) {
            if (c.fields[k]) {
                ASSERT_NE(fields[k], nullptr) << k;
                EXPECT_EQ(std::string(fields[k]), *c.fields[k]) << k;
            } else {
                EXPECT_EQ(fields[k], nullptr) << k;
            }
        }
    }
}

TEST_F(StringsTest, SplitIntoNoFieldsWritesNothing) {
    char text[] = "a,b";
    char* field = text + 1;
    str_split(&field, 0, text, ',');
    EXPECT_EQ(field, text + 1);
    EXPECT_STREQ(text, "a,b");
}

TEST_F(StringsTest, CopyLimitedTakesUpToLimitCharacters) {
    char destination[16] = "unchanged";
    // The limit leaves out the NUL: nine characters at limit 9 fill ten bytes.
    str_copy_limited(destination, "123456789", 9);
    EXPECT_STREQ(destination, "123456789");
    str_copy_limited(destination, "", 0);
    EXPECT_STREQ(destination, "");
}

TEST_F(StringsTest, CopyLimitedRaisesBeforeWritingAnything) {
    char destination[16] = "unchanged";
    expect_string_limit_error([&] { str_copy_limited(destination, "1234567890", 9); });
    // 65536 + 3 characters would pass a limit of 3 if lengths were cut to 16 bits.
    const std::string long_text(65539, 'x');
    expect_string_limit_error([&] { str_copy_limited(destination, long_text.c_str(), 3); });
    EXPECT_STREQ(destination, "unchanged");
}

TEST_F(StringsTest, AppendLimitedCountsTheWholeResult) {
    struct append {
        std::string destination;
        std::string source;
        std::uint16_t limit;
        bool fits;
    };
    const append cases[] = {
        {"ab", "cd", 4, true},
        {"ab", "", 2, true},
        {"", "abcd", 4, true},
        {"ab", "cde", 4, false},
        {"abcde", "", 4, false},                       // the destination alone is over the limit
        {"ab", std::string(65536 + 2, 'x'), 4, false}, // a source length that wraps to 2
        {std::string(65536 + 1, 'x'), "", 3, false},   // a destination length that wraps to 1
    };
    for (const append& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.destination.size() << " + " << c.source.size() << " within " << c.limit);
        std::string buffer = c.destination;
        // There is room for both texts and the NUL even in the rows that must be refused. The zero
        // fill keeps the destination ending at its own length.
        buffer.resize(c.destination.size() + c.source.size() + 1, '\0');
        if (c.fits) {
            str_append_limited(buffer.data(), c.source.c_str(), c.limit);
            EXPECT_EQ(std::string(buffer.c_str()), c.destination + c.source);
        } else {
            expect_string_limit_error(
                [&] { str_append_limited(buffer.data(), c.source.c_str(), c.limit); });
            EXPECT_EQ(std::string(buffer.c_str()), c.destination);
        }
    }
}

TEST_F(StringsTest, DuplicateMakesAPlainHeapCopy) {
    EXPECT_EQ(str_duplicate(nullptr), nullptr);
    for (const char* text : {"", "Errors.lng"}) {
        SCOPED_TRACE(text);
        char* copy = str_duplicate(text);
        ASSERT_TRUE(machine::in_memory(copy));
        EXPECT_NE(copy, text);
        EXPECT_STREQ(copy, text);
        EXPECT_EQ(global_heap.nodes[global_heap.node_of(copy)].comment, nullptr);
        release_plain(copy);
    }
}

TEST_F(StringsTest, DuplicateOfATextThatNeedsMoreThan65535BytesRaisesMemoryError) {
    // With its NUL the copy needs 65536 bytes, one more than 16 bits can count.
    const std::string text(65535, 'x');
    EXPECT_THROW(str_duplicate(text.c_str()), memory_error);
}

} // namespace
} // namespace zo
