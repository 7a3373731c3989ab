/*
 * Checks the texts that the error classes build from their built-in messages, and the values they
 * carry when copied or raised. The text cases are gathered in a table of callables, which a child
 * process runs one after another and answers with a single exit code. The remaining tests run in
 * the test process itself and look at the fields of caught or copied errors.
 */
#include "support/raised.hpp"

#include "except/error_classes.hpp"
#include "strings/strings.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace zo {
namespace {

using testing::raised;

// The catalogue's tables are process-wide and consulted once: the default texts are checked in a
// freshly started child process, which reports each mismatch on standard error.
class ExceptErrorClassesCatalogueTextTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Gives each error a duplicate of its own, since the subject is a plain char* and a string literal
// doesn't convert to that.
char* copy_of(const char* text) {
    return str_duplicate(text);
}

struct text_case {
    const char* what;
    // A callable, so that the error is built and its text formed only in the child. It returns a
    // std::string because the text has to outlive the error object, which is gone when the call
    // ends.
    std::function<std::string()> text;
    const char* expected;
};

// Goes on after a mismatch, so one run reports all the wrong texts. It doesn't return: the process
// ends here with 0 if every case matched and 1 otherwise.
void check_all(const std::vector<text_case>& cases) {
    bool ok = true;
    for (const text_case& c : cases) {
        const std::string got = c.text();
        if (got != c.expected) {
            std::fprintf(stderr, "%s: got \"%s\"\n", c.what, got.c_str());
            ok = false;
        }
    }
    std::exit(ok ? 0 : 1);
}

TEST_F(ExceptErrorClassesCatalogueTextTest, DefaultTextsOfEveryClass) {
    const std::vector<text_case> cases = {
        {"message", [] { return std::string(message_error("plain text", "m", 1).text()); },
         "plain text"},
        {"unknown key",
         [] { return std::string(message_error("@$strlimit", "except", 166).text()); },
         "@$strlimit"},
        {"other @ text", [] { return std::string(message_error("@x", "m", 1).text()); }, "@x"},
        {"range", [] { return std::string(range_error(-32768, "VARARRAY", 96).text()); },
         "index of -32768 is out of range"},
        {"memory", [] { return std::string(memory_error(481088, "zoheap\\zoheap", 100).text()); },
         "out of memory allocating 481088 bytes"},
        {"failure 0", [] { return std::string(memory_failure(0, "z", 122).text()); },
         "memory failure: EmptyList"},
        {"failure 7", [] { return std::string(memory_failure(7, "z", 1).text()); },
         "memory failure: unknown"},
        {"failure -1", [] { return std::string(memory_failure(-1, "z", 1).text()); },
         "memory failure: unknown"},
        {"parse without line",
         [] { return std::string(parse_error(copy_of("12.5.3"), 2, 4, "strcvt", 84).text()); },
         "col 5\n '.'not allowed\n\"12.5.3\""},
        {"parse without subject", [] { return std::string(parse_error("strcvt", 84).text()); },
         "col 1\n Unknown Error.\n\"--not available--\""},
        {"parse code outside",
         [] { return std::string(parse_error(nullptr, 14, 0, "m", 1).text()); },
         "col 1\n Unknown Error.\n\"--not available--\""},
        {"parse with line",
         [] {
             parse_error e("otherlib\\parser", 118);
             e.fill(copy_of("#English German"), 0, 9, 17);
             return std::string(e.text());
         },
         "line 1, col 10\nUnknown Error.\n\"#English German\""},
        {"lng parser code 17",
         [] {
             lng_parser_error e("otherlib\\parser", 118);
             // The same arguments as in the case before, yet code 17 now has a name, "NoComma".
             // The derived class therefore looks codes up differently while the layout of the text
             // stays the same.
             e.fill(copy_of("#English German"), 0, 9, 17);
             return std::string(e.text());
         },
         "line 1, col 10\nNoComma\n\"#English German\""},
        {"lng parser code 5",
         [] {
             lng_parser_error e("otherlib\\parser", 118);
             // The subject may be null here, as only the name of the code is asked for and not the
             // whole text.
             e.fill(nullptr, 2, 0, 5);
             return std::string(e.code_text());
         },
         "Bad character"},
        {"lng parser code 27",
         [] {
             lng_parser_error e("otherlib\\parser", 118);
             // A code that the language parser has no name for either falls back to the unknown
             // text.
             e.fill(nullptr, 2, 0, 27);
             return std::string(e.code_text());
         },
         "Unknown Error."},
    };
    // Only the child runs check_all. The parent sees just the exit code, and the empty pattern
    // accepts whatever the child printed.
    EXPECT_EXIT(check_all(cases), ::testing::ExitedWithCode(0), "");
}

TEST(ExceptErrorClassesParseErrorTest, CopiesDuplicateTheirSubject) {
    const parse_error original(copy_of("subject"), 3, 1, "strcvt", 128);
    const parse_error copy(original);
    // The addresses must differ while the contents agree, which tells a real duplicate from a
    // shared pointer.
    EXPECT_NE(copy.subject, original.subject);
    EXPECT_STREQ(copy.subject, "subject");
    EXPECT_EQ(copy.code, 3);
    // This constructor takes no input line, so the field holds -1, and the copy must keep that. It
    // isn't the field checked next, which holds the source line given as the last argument.
    EXPECT_EQ(copy.input_line, -1);
    EXPECT_EQ(copy.line, 128);
}

TEST(ExceptErrorClassesRaiseTest, StringLimitAndErrorCheckNameTheirLines) {
    // The limit is inclusive: three characters pass at a limit of 3, and the fourth raises.
    EXPECT_NO_THROW(check_string_limit("abc", 3));
    const message_error limit = raised<message_error>([&] { check_string_limit("abcd", 3); });
    // The message field holds the catalogue key itself, not a text looked up for it.
    EXPECT_STREQ(limit.message, "@$strlimit");
    EXPECT_STREQ(limit.file, "except");
    // The line is a fixed number that belongs to the check, not the place of the call, so callers
    // of check_string_limit all report 166; error_check reports 173.
    EXPECT_EQ(limit.line, 166);
    EXPECT_NO_THROW(error_check(true, "fine"));
    const message_error check =
        raised<message_error>([&] { error_check(false, "condition failed"); });
    EXPECT_STREQ(check.text(), "condition failed");
    EXPECT_EQ(check.line, 173);
}

TEST(ExceptErrorClassesRaiseTest, AStringLimitAboveSixteenBitsIsNotWrapped) {
    // The length is 65539. Cut to sixteen bits it would be 3, which is just within the limit, and
    // the overlong string would pass.
    const std::string long_text(65536 + 3, 'x');
    EXPECT_THROW(check_string_limit(long_text.c_str(), 3), message_error);
}

} // namespace
} // namespace zo
