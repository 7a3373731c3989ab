#include "strings/strcvt.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include "except/error_classes.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace zo {
namespace {

using testing::raised;

class StringsStrcvtTest : public ::testing::Test {
  protected:
    void TearDown() override {
        separators = default_separators_;
        EXPECT_EQ(testing::blocks_in_use(), blocks_before_);
    }

  private:
    const char* default_separators_ = separators;
    std::uint16_t blocks_before_ = testing::blocks_in_use();
};

TEST_F(StringsStrcvtTest, ParseFixedReadsScaledAndRoundedValues) {
    struct parse {
        std::string text;
        std::int16_t decimals;
        std::int16_t value;
        std::uint16_t position;
    };
    const parse cases[] = {
        {"12.345", 2, 1235, 6},    // half up on the first dropped digit
        {"12.3449", 2, 1234, 7},   // only the first dropped digit rounds
        {"12.3459", 2, 1235, 7},   // further digits are ignored
        {"12", 2, 1200, 2},        // zeros appended without a point
        {"12.5", 2, 1250, 4},      // and after too few decimals
        {"12.", 0, 12, 3},         //
        {"0.5", 0, 1, 3},          // the rounding digit right after the point
        {"-32768", -1, -32768, 6}, //
        {"32767", -1, 32767, 5},   //
        {"+5", -1, 5, 2},          //
        {"-0", -1, 0, 2},          //
        {"-1.25", 1, -13, 5},      // the magnitude rounds, then the sign applies
        {"7x", -1, 7, 1},          // the first other character ends the number
        {"3,5", 1, 30, 1},         // the comma is not a decimal point
        {".5", 1, 5, 2},           // digits after the point alone
        // Positions are unsigned 16-bit: a number may run to index 65535.
        {std::string(32767, '0') + "7", -1, 7, 32768},
        {std::string(65534, '0') + "7", -1, 7, 65535},
    };
    for (const parse& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text.substr(0, 12) << " with " << c.decimals);
        EXPECT_EQ(parse_fixed(c.text.c_str(), c.decimals), c.value);
        EXPECT_EQ(parse_position, c.position);
    }
}

TEST_F(StringsStrcvtTest, ParseFixedRaisesParseErrorsAtTheOffendingColumn) {
    struct failure {
        std::string text;
        std::int16_t decimals;
        std::int16_t code;
        std::uint16_t column;
        std::int16_t line;
    };
    const failure cases[] = {
        {"1.5", -1, 2, 1, 84},          // no point in a whole number
        {"1.2.3", 2, 2, 3, 84},         // a second point
        {" 1", -1, 4, 0, 84},           // a blank where the number starts
        {"", -1, 4, 0, 84},             //
        {"-", -1, 4, 1, 84},            // a sign alone
        {"-.", 1, 4, 2, 84},            // a point without digits
        {"4294967290", -1, 3, 9, 84},   // the tenth digit with the accumulator at 429496729
        {"5000000", 3, 3, 7, 84},       // overflow while appending zeros
        {"32768", -1, 3, 5, 128},       //
        {"-32769", -1, 3, 6, 128},      //
        {"4294967289", -1, 3, 10, 128}, // the largest accumulator that still fits 32 bits
        {"327.68", 2, 3, 6, 128},       // out of range after scaling
        {"3.3", 4, 3, 3, 128},          // 33000 once padded
        // Columns are unsigned 16-bit; a number that runs past the last of them is out of
        // range there.
        {std::string(40000, '0') + ".5", -1, 2, 40000, 84},
        {std::string(40000, '0') + "4", 4, 3, 40001, 128},
        {std::string(65536, '0'), -1, 3, 65535, 84},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text.substr(0, 12) << " with " << c.decimals);
        const parse_error e = raised<parse_error>([&] { parse_fixed(c.text.c_str(), c.decimals); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(static_cast<std::uint16_t>(e.column), c.column);
        EXPECT_EQ(e.input_line, -1);
        EXPECT_STREQ(e.file, "strcvt");
        EXPECT_EQ(e.line, c.line);
        ASSERT_NE(e.subject, nullptr);
        EXPECT_EQ(std::string(e.subject), c.text.substr(0, 65534)); // the longest block
        EXPECT_EQ(parse_position, c.column);
    }
}

TEST_F(StringsStrcvtTest, ParseErrorSubjectIsThePlainCopyOfTheWholeText) {
    const char* text = "x-32769";
    const parse_error e = raised<parse_error>([&] { parse_fixed(text + 1, -1); });
    EXPECT_NE(e.subject, text + 1);
    EXPECT_STREQ(e.subject, "-32769");
    EXPECT_EQ(global_heap.nodes[global_heap.node_of(e.subject)].comment, nullptr);
}

TEST_F(StringsStrcvtTest, FormatFixedWritesRightToLeftInFrontOfTheNul) {
    struct format {
        std::int32_t value;
        std::int16_t decimals;
        const char* text;
    };
    const format cases[] = {
        {1234, 2, "12.34"},
        {5, 2, "0.05"},
        {5, 0, "5."},
        {5, -1, "5"},
        {-7, 1, "-0.7"},
        {0, -1, ""},
        {0, 0, "0."},
        {-1234, 2, "-12.34"},
        {INT32_MAX, -1, "2147483647"},
        {INT32_MIN, -1, "-2147483648"},
        {INT32_MIN, 3, "-2147483.648"},
    };
    for (const format& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " with " << c.decimals);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        const char* text = format_fixed(buffer, sizeof buffer, c.value, c.decimals);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(text + std::strlen(c.text), buffer + sizeof buffer - 1);
        const auto in_front = static_cast<std::size_t>(text - buffer);
        EXPECT_EQ(std::string(buffer, in_front), std::string(in_front, '#'));
    }
}

TEST_F(StringsStrcvtTest, FormatFixedRaisesWhenTheTextAndItsNulDoNotFit) {
    struct fit {
        std::uint16_t size;
        std::int32_t value;
        std::int16_t decimals;
        const char* text; // null: raises
    };
    const fit cases[] = {
        {3, 12, -1, "12"}, {3, 12, 1, nullptr}, {3, -12, -1, nullptr}, {3, 5, 0, "5."},
        {1, 0, -1, ""},    {1, 5, -1, nullptr}, {0, 0, -1, nullptr},
    };
    for (const fit& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " with " << c.decimals << " in " << c.size);
        char buffer[4] = {'#', '#', '#', '#'};
        if (c.text != nullptr) {
            EXPECT_STREQ(format_fixed(buffer, c.size, c.value, c.decimals), c.text);
            continue;
        }
        const message_error e =
            raised<message_error>([&] { format_fixed(buffer, c.size, c.value, c.decimals); });
        EXPECT_STREQ(e.message, "string too short to format value");
        EXPECT_STREQ(e.file, "strcvt");
        EXPECT_EQ(e.line, 154);
        if (c.size == 0) {
            EXPECT_EQ(std::string(buffer, 4), "####");
        }
    }
}

TEST_F(StringsStrcvtTest, FormatValueUsesItsTwelveByteBuffer) {
    const char* text = format_value(INT32_MIN, -1);
    EXPECT_STREQ(text, "-2147483648");
    EXPECT_EQ(format_value(-1, -1), text + 9);               // the same buffer, right-aligned
    EXPECT_THROW(format_value(INT32_MIN, 2), message_error); // 12 characters and the NUL
}

TEST_F(StringsStrcvtTest, SeparatorsNameThePointAndTheSigns) {
    separators = "/;&~";
    EXPECT_EQ(parse_fixed("~1/25", 1), -13);
    EXPECT_EQ(parse_fixed("&7", -1), 7);
    EXPECT_EQ(parse_fixed("1.5", 1), 10);
    EXPECT_EQ(parse_position, 1);
    char buffer[8];
    EXPECT_STREQ(format_fixed(buffer, sizeof buffer, -7, 1), "~0/7");
}

} // namespace
} // namespace zo
