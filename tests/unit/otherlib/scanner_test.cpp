/*
 * Runs the single reading steps of text_scanner on short texts and checks what each returns, which
 * code it raises and where it leaves the cursor. scan makes a new scanner for one primitive and
 * reduces the result to an outcome; expect_cases does this for a table of inputs. A few tests use
 * a scanner directly, to follow several calls in a row, to see what make_text allocates or to
 * check the pairing of delimiters. A raised error is a bare int8_t code, and a returned text
 * belongs to the caller, who releases it with zo::free.
 */
#include "otherlib/scanner.hpp"
#include "support/heap_fixture.hpp"

#include "console/break_flag.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zo {
namespace {

// What one primitive did to a text: the code it raised (-1 for none), the text it answered (or
// "(null)"), and where it left the cursor.
struct outcome {
    int code = -1;
    std::string text;
    std::ptrdiff_t cursor = 0;
};

// The primitive is passed as a function so that calls with different arguments share the same
// checks. The scanner is created outside the try block because its cursor is also read after a
// raise.
outcome scan(const std::string& input, const std::function<char*(text_scanner&)>& primitive) {
    const std::uint16_t blocks = testing::blocks_in_use();
    text_scanner s(input.c_str());
    outcome result;
    try {
        char* text = primitive(s);
        // Copied before the text is freed. "(null)" keeps a skipped text apart from an empty one,
        // which comes back as "".
        result.text = text != nullptr ? text : "(null)";
        zo::free(text);
    } catch (std::int8_t code) {
        result.code = code;
    }
    result.cursor = s.cursor - input.c_str();
    // Also holds after a raise, so a primitive that fails must not leave a block allocated.
    EXPECT_EQ(testing::blocks_in_use(), blocks) << input;
    return result;
}

struct scan_case {
    std::string input;
    int code;
    std::string text;
    std::ptrdiff_t cursor;
};

void expect_cases(const std::vector<scan_case>& cases,
                  const std::function<char*(text_scanner&)>& primitive) {
    for (const scan_case& c : cases) {
        const outcome o = scan(c.input, primitive);
        EXPECT_EQ(o.code, c.code) << c.input;
        // After a raise there is no text to compare, and the "" in those rows just fills the
        // field.
        if (c.code == -1) {
            EXPECT_EQ(o.text, c.text) << c.input;
        }
        EXPECT_EQ(o.cursor, c.cursor) << c.input;
    }
}

TEST(OtherlibScannerTest, DelimitedTextsEndAtTheirFirstClosingDelimiterAndSkipTheBlanksAfter) {
    // There is no nesting: "<a<b>>" ends at its first > and leaves the cursor at 5, on the second
    // one. A missing closing delimiter raises 7 for quotes and 8 for brackets and guillemets, with
    // the cursor at the line end. "\xAE" and "ab\r" are separate literals because a hex escape
    // takes in the hex digits that follow it.
    expect_cases({{"\"abc\"  x", -1, "abc", 7},
                  {"'it''", -1, "it", 4},
                  {"{a \"b\" c}\t,", -1, "a \"b\" c", 10},
                  {"<a<b>>", -1, "a<b", 5},
                  {"(a)", -1, "a", 3},
                  {"[name]", -1, "name", 6},
                  {"\xAE"
                   "g\xAF",
                   -1, "g", 3},
                  {"|any|", -1, "any", 5},
                  {"\"\"", -1, "", 2},
                  {"{}", -1, "", 2},
                  {"\"abc", 7, "", 4},
                  {"'ab\r\n'", 7, "", 3},
                  {"{ab\n}", 8, "", 3},
                  {"[ab", 8, "", 3},
                  {"\xAE"
                   "ab\r",
                   8, "", 3},
                  // An escaped delimiter still ends the text, which then ends in a backslash.
                  {"\"a\\\"  b\"", 12, "", 6}},
                 [](text_scanner& s) { return s.read_delimited(false); });
}

TEST(OtherlibScannerTest, SkippedDelimitedTextsAreValidatedButNotConverted) {
    // With true the closing delimiter is still required, but no text is made: the result is null,
    // and a backslash before the closing quote raises nothing, while the conversion would raise
    // 12.
    expect_cases({{"\"a\\\" x", -1, "(null)", 5}, {"\"abc", 7, "", 4}, {"{abc\r", 8, "", 4}},
                 [](text_scanner& s) { return s.read_delimited(true); });
}

TEST(OtherlibScannerTest, EscapesTranslateByTheTableAndOtherwiseToTheCharacterItself) {
    const outcome o = scan("{\\a\\b\\f\\n\\r\\t\\v\\q\\\\x}",
                           [](text_scanner& s) { return s.read_delimited(false); });
    // \q has no translation and gives q. The doubled backslash gives one backslash, and the x
    // after it is then a plain character.
    EXPECT_EQ(o.text, "\a\b\f\n\r\t\vq\\x");
    EXPECT_EQ(o.cursor, 21);
}

// Records what make_text asked for.
class counting_scanner : public text_scanner {
  public:
    using text_scanner::text_scanner;
    std::vector<std::uint32_t> requests;
    char* alloc_text(std::uint32_t n) override {
        requests.push_back(n);
        return text_scanner::alloc_text(n);
    }
};

// A span runs from its first to its last character, both included; an empty span ends on the
// character before its first.
TEST(OtherlibScannerTest, MakeTextAsksForExactlyTheUnescapedLengthAndTheNul) {
    // Seven characters, of which two pairs are escapes: five remain after conversion, and with the
    // final NUL the request is for 6 bytes.
    const std::string span = "a\\nb\\\\c";
    const char* const p = span.data();
    counting_scanner s(p);
    char* escaped = s.make_text(p, p + span.size() - 1);
    EXPECT_STREQ(escaped, "a\nb\\c");
    char* plain = s.make_text(p, p);
    EXPECT_STREQ(plain, "a");
    char* empty = s.make_text(p + 1, p);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(s.requests, (std::vector<std::uint32_t>{6, 2, 1}));
    // The span "a\" ends in a backslash that has nothing left to escape, so it is refused.
    EXPECT_THROW(s.make_text(p, p + 1), std::int8_t);
    EXPECT_THROW(s.make_text(p + 2, p + 1), std::int8_t) << "an empty span after a backslash";
    // No new request was recorded, so the check for a final backslash comes before the allocation
    // and a raise has nothing to release.
    EXPECT_EQ(s.requests.size(), 3u);
    zo::free(escaped);
    zo::free(plain);
    zo::free(empty);
}

TEST(OtherlibScannerTest, IdentifiersAreRunsOfLettersDigitsUnderscoresAndDollars) {
    // A digit may come first, so "123" is an identifier. With no valid character at the cursor,
    // code 9 is raised and the cursor does not move; \x84 shows that characters above ASCII are
    // not letters here.
    expect_cases({{"abc_$9 x", -1, "abc_$9", 6},
                  {"123:", -1, "123", 3},
                  {"English,German", -1, "English", 7},
                  {" x", 9, "", 0},
                  {"", 9, "", 0},
                  {"\x84", 9, "", 0},
                  {"-a", 9, "", 0}},
                 [](text_scanner& s) { return s.read_identifier(false); });
}

TEST(OtherlibScannerTest, RestOfLineDropsLeadingAndTrailingBlanksAndStopsAtTheLineEnd) {
    // The trailing blank and tab are cut from the text but passed by the cursor, which stops at
    // 13, on the carriage return.
    expect_cases({{"  a comment \t\r\nx", -1, "a comment", 13},
                  {"   \n", -1, "", 3},
                  {"", -1, "", 0},
                  {"end", -1, "end", 3}},
                 [](text_scanner& s) { return s.read_rest_of_line(false); });
    // If the wanted character is there, the rest of its line is returned without it. Otherwise the
    // result is null and nothing is read.
    expect_cases({{"% note  \n", -1, "note", 8}, {"x % note", -1, "(null)", 0}},
                 [](text_scanner& s) { return s.skip_if_char('%', false); });
}

TEST(OtherlibScannerTest, SkipsStepOverEveryLineEndOrBlankInARow) {
    text_scanner s("\r\n\n\r \t x\n");
    s.skip_line_ends();
    EXPECT_EQ(*s.cursor, ' ');
    // A second call with no line end at the cursor must do nothing; the same is checked for blanks
    // below.
    s.skip_line_ends();
    EXPECT_EQ(*s.cursor, ' ');
    s.skip_blanks();
    EXPECT_EQ(*s.cursor, 'x');
    s.skip_blanks();
    EXPECT_EQ(*s.cursor, 'x');
    EXPECT_FALSE(s.at_line_end());
    ++s.cursor;
    EXPECT_TRUE(s.at_line_end());
    ++s.cursor;
    // The cursor is now on the final NUL, so the end of the text counts as a line end too.
    EXPECT_TRUE(s.at_line_end());
}

TEST(OtherlibScannerTest,
     ClosingDelimitersPairBracketsAndGuillemetsAndCloseAnythingElseWithItself) {
    // The two strings are matched by index, so an opener added here needs its closer at the same
    // position below.
    const std::string openers = "(<[{\xAE\"'|*";
    const std::string closers = ")>]}\xAF\"'|*";
    for (std::size_t i = 0; i < openers.size(); ++i) {
        EXPECT_EQ(text_scanner::closing_delimiter(openers[i]), closers[i]) << i;
    }
}

TEST(OtherlibScannerTest, APendingCtrlBreakIsTakenAndRaisesUserEscape) {
    // The skipping primitives return nothing, so they are wrapped to return null and fit the
    // common signature.
    const std::vector<std::function<char*(text_scanner&)>> primitives = {
        [](text_scanner& s) {
            s.skip_blanks();
            return nullptr;
        },
        [](text_scanner& s) {
            s.skip_line_ends();
            return nullptr;
        },
        [](text_scanner& s) { return s.read_identifier(false); },
        [](text_scanner& s) { return s.read_delimited(true); },
        [](text_scanner& s) { return s.read_rest_of_line(true); },
    };
    for (const auto& primitive : primitives) {
        break_flag.store(1);
        // The break must win over the primitive's own result: a quote cannot start an identifier,
        // yet the code expected from read_identifier is 1, not 9. The skips raise it even though
        // there is nothing here for them to skip.
        EXPECT_EQ(scan("\"x\"", primitive).code, 1);
        EXPECT_EQ(break_flag.load(), 0);
    }
}

} // namespace
} // namespace zo
