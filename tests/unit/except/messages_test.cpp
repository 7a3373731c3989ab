/*
 * Checks how built-in messages are exchanged for those of a message source, from the raw lookup up
 * to the texts of raised errors. A `test_source` is installed while the object lives, so its scope
 * decides which calls see a translation. `message_table` takes its texts from the first source it
 * meets and then stays as it is, while `localize_key` asks again at each call. Elements offered to
 * a table pass `accepts_message`, which holds formats to the conversions of the default. The
 * catalogue's own tables outlive a test, so they are tried in child processes that report through
 * their exit code.
 */
#include "support/message_source_fixture.hpp"

#include "except/error_classes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace zo {
namespace {

using testing::test_source;

TEST(ExceptMessagesStoreTest, FetchFindsTheFirstSetOfANameExactly) {
    test_source src({{"dup", {"one", "two", "three"}}, {"dup", {"other"}}, {"Case", {"C"}}});
    const char* texts[20] = {};
    std::int16_t numbers[20] = {};
    // The count caps what is written: with 1, only texts[0] is filled and texts[1] keeps its null
    // from the initialiser.
    EXPECT_EQ(src.store_.fetch_messages("dup", texts, numbers, 1), 1);
    EXPECT_STREQ(texts[0], "one");
    EXPECT_EQ(texts[1], nullptr);
    // Asking for 20 gives the 3 texts the first "dup" set has, not 4 from both sets, and the slots
    // behind them stay untouched. The numbers count from zero, so the third text has number 2.
    EXPECT_EQ(src.store_.fetch_messages("dup", texts, numbers, 20), 3);
    EXPECT_STREQ(texts[2], "three");
    EXPECT_EQ(numbers[2], 2);
    EXPECT_EQ(texts[3], nullptr);
    // The name differs from "Case" only in its case and is not found. These calls also show that
    // the array of numbers may be null.
    EXPECT_EQ(src.store_.fetch_messages("case", texts, nullptr, 1), 0);
    EXPECT_EQ(src.store_.fetch_messages("absent", texts, nullptr, 1), 0);
}

TEST(ExceptMessagesStoreTest, AnAbsentTextIsHandedOutAsNull) {
    test_source src({{"set", {"a", nullptr, "c"}}});
    const char* texts[3] = {"x", "y", "z"};
    // The absent text still counts, so the answer is 3, and its slot is overwritten with null
    // rather than left at "y". A caller therefore has to test each text and not just the count.
    EXPECT_EQ(src.store_.fetch_messages("set", texts, nullptr, 3), 3);
    EXPECT_EQ(texts[1], nullptr);
}

TEST(ExceptMessagesLocalizeTest, WithoutASourceNothingIsConsulted) {
    const char* table[1] = {"default"};
    EXPECT_FALSE(localize_messages("x", table, 1));
    const char* key = "@%open";
    // On `const char*`, EXPECT_EQ compares addresses: the caller gets its own pointer back, not an
    // equal copy.
    EXPECT_EQ(localize_key(key), key);
}

TEST(ExceptMessagesLocalizeTest, KeysResolveEachTimeAndFallBackToTheKey) {
    const char* key = "@%open";
    const char* missing = "@%close";
    {
        // The inner block ends the source's life before the last check. There the key comes back
        // unresolved, which shows that "Oeffnen" was not remembered from the earlier call.
        test_source src({{"@%open", {"Oeffnen"}}, {"@%read", {nullptr}}});
        EXPECT_STREQ(localize_key(key), "Oeffnen");
        EXPECT_EQ(localize_key(missing), missing);
        const char* read = "@%read";
        EXPECT_EQ(localize_key(read), read); // an absent text shows the key
    }
    EXPECT_EQ(localize_key(key), key);
}

TEST(ExceptMessagesTableTest, ATableIsReplacedOnceAndKeepsWhatTheSourceLacks) {
    message_table<3> table("words", message_kind::texts, {"one", "two", "three"});
    // False means that nothing was settled, so a table used before a source is installed can still
    // be translated later.
    EXPECT_FALSE(table.localize()); // no source yet: defaults, tried again later
    EXPECT_STREQ(table[0], "one");
    {
        test_source src({{"words", {"eins", nullptr}}});
        EXPECT_TRUE(table.localize());
        EXPECT_STREQ(table[0], "eins");
        EXPECT_STREQ(table[1], "two");   // absent text: the default stays
        EXPECT_STREQ(table[2], "three"); // the set is shorter
    }
    test_source other({{"words", {"uno", "dos", "tres"}}});
    // The answer is true because the table is already settled. Had this source been asked,
    // table[2] would now be "tres".
    EXPECT_TRUE(table.localize()); // consulted once only
    EXPECT_STREQ(table[2], "three");
}

TEST(ExceptMessagesTableTest, ASetMissingFromTheSourceLeavesTheDefaultsForGood) {
    message_table<1> table("fmt", message_kind::formats, {"value %d"});
    {
        test_source src({{"other", {"x"}}});
        // Finding a source is enough to settle the table, even if that source has no set of this
        // name. The later source with "Wert %d" therefore comes too late.
        EXPECT_TRUE(table.localize());
    }
    test_source later({{"fmt", {"Wert %d"}}});
    table.localize();
    EXPECT_STREQ(table[0], "value %d");
}

TEST(ExceptMessagesTableTest, AFormatWithOtherConversionsIsIgnored) {
    message_table<4> table("formats", message_kind::formats,
                           {"a %d", "b %ld and %s", "c %s", "d 100%%"});
    // The elements are judged one by one. "A %s" offers %s for %d, "C %s %s" has one conversion
    // too many and "D %% %d" adds one to a default that has none; only "B %ld und %s" matches its
    // default in kind and order.
    test_source src({{"formats", {"A %s", "B %ld und %s", "C %s %s", "D %% %d"}}});
    table.localize();
    EXPECT_STREQ(table[0], "a %d");
    EXPECT_STREQ(table[1], "B %ld und %s");
    EXPECT_STREQ(table[2], "c %s");
    EXPECT_STREQ(table[3], "d 100%%");
}

TEST(ExceptMessagesTableTest, EachElementIsCheckedAsItsOwnKind) {
    // This constructor takes one kind per element. The percent sign in "keine (100%)" begins no
    // plain conversion and would rule it out as a format, but as a text it is taken unchecked.
    message_table<3> table("mixed",
                           {message_kind::formats, message_kind::texts, message_kind::formats},
                           {"a %d", "none", "c %s"});
    test_source src({{"mixed", {"A %s", "keine (100%)", "C %s"}}});
    table.localize();
    EXPECT_STREQ(table[0], "a %d");
    EXPECT_STREQ(table[1], "keine (100%)");
    EXPECT_STREQ(table[2], "C %s");
}

TEST(ExceptMessagesSameConversionsTest, OnlyPlainDLdAndSInTheSameOrderMatch) {
    // A pair of percent signs is no conversion, so "%%d" matches a model without any. Widths,
    // flags, `*`, numbered arguments and other letters are refused even where the argument type
    // would agree, as "%5d" against "%d". A lone percent sign at the end is refused too, although
    // its model has no conversion.
    const struct {
        const char* candidate;
        const char* model;
        bool same;
    } cases[] = {
        {"x %d y", "%d", true},
        {"%ld", "%ld", true},
        {"%s %d", "%s %d", true},
        {"%d %s", "%s %d", false},
        {"%%d", "", true},
        {"%5d", "%d", false},
        {"%-d", "%d", false},
        {"%*d", "%d", false},
        {"%1$d", "%d", false},
        {"%x", "%d", false},
        {"%lx", "%ld", false},
        {"%n", "", false},
        {"trailing %", "trailing", false},
        {"%d", "%ld", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_conversions(c.candidate, c.model), c.same) << c.candidate;
    }
}

TEST(ExceptMessagesAcceptsMessageTest, ATextTakesAnyPresentTextAFormatOnlyItsOwnConversions) {
    // The kind decides whether conversions matter: "%s %d" may replace "name" as a text, but
    // "Index %s" may not replace "index %d" as a format. Null is refused for both kinds.
    const struct {
        const char* found;
        const char* current;
        message_kind kind;
        bool taken;
    } cases[] = {
        {"Index %d", "index %d", message_kind::formats, true},
        {"Index %s", "index %d", message_kind::formats, false},
        {"kein Fehler", "", message_kind::texts, true},
        {"%s %d", "name", message_kind::texts, true},
        {nullptr, "name", message_kind::texts, false},
        {nullptr, "%d", message_kind::formats, false},
    };
    for (const auto& c : cases) {
        // A null `const char*` must not be streamed, hence the substitute word in the failure
        // message.
        EXPECT_EQ(accepts_message(c.found, c.current, c.kind), c.taken)
            << (c.found != nullptr ? c.found : "null");
    }
}

// The catalogue's tables are process-wide and consulted once, so these run in a freshly started
// child process (the threadsafe style re-executes the test program).
class ExceptMessagesCatalogueTranslationTest : public ::testing::Test {
  protected:
    // GoogleTest restores its flags after each test, so the style is set before every one of them.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ExceptMessagesCatalogueTranslationTest, MemoryFailureTextComesFromTheSourceOnceInstalled) {
    // Failed expectations inside the child would not reach the parent, so the results are gathered
    // in `ok` and passed on as the exit code. The first text() call runs without a source and must
    // not settle the tables, or the translations below would never show. Code 7 is unknown and
    // takes the first element, "unbekannt"; code 2 lies beyond the three translated elements and
    // keeps "BadPtr2".
    EXPECT_EXIT(
        {
            const memory_failure before(BadPtr1, "zoheap\\zoheap", 185);
            bool ok = std::string(before.text()) == "memory failure: BadPtr1";
            test_source src({{"memory_failure codes", {"unbekannt", "ListeLeer", "Zeiger1"}},
                             {"memory_failure", {"Speicherfehler: %s"}}});
            ok = ok && std::string(before.text()) == "Speicherfehler: Zeiger1";
            ok = ok && std::string(memory_failure(7, "m", 1).text()) == "Speicherfehler: unbekannt";
            ok = ok && std::string(memory_failure(2, "m", 1).text()) == "Speicherfehler: BadPtr2";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The text shown without a subject is an argument of the format, so a percent sign in it stays
// as written; the formats beside it are still held to their conversions.
TEST_F(ExceptMessagesCatalogueTranslationTest,
       ParseErrorTakesANoSubjectTextWithAPercentSignAsWritten) {
    // "Spalte %s" is refused because its conversion differs from the default's, so the first text
    // keeps the default "col" form. Setting `input_line` switches to the second format, which was
    // accepted; the line is shown counted from one, so 4 appears as 5.
    EXPECT_EXIT(
        {
            test_source src(
                {{"parse_error text",
                  {"Spalte %s", "Zeile %d, Spalte %d\n%s\n\"%s\"", "keine Angabe (100%)"}}});
            parse_error e("strcvt", 84);
            e.code = 2;
            bool ok = std::string(e.text()) == "col 1\n '.'not allowed\n\"keine Angabe (100%)\"";
            e.input_line = 4;
            ok = ok && std::string(e.text()) ==
                           "Zeile 5, Spalte 1\n'.'not allowed\n\"keine Angabe (100%)\"";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ExceptMessagesCatalogueTranslationTest, AFormatWithWrongConversionsKeepsTheDefault) {
    EXPECT_EXIT(
        {
            test_source src({{"memory_error", {"%s %s %s"}}, {"range_error", {"Index %d falsch"}}});
            bool ok = std::string(memory_error(70000, "z", 100).text()) ==
                      "out of memory allocating 70000 bytes";
            ok = ok && std::string(range_error(-1, "VARARRAY", 96).text()) == "Index -1 falsch";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zo
