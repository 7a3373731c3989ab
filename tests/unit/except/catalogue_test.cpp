// The message catalogue: every set the library asks for with its element count and kinds, seen
// through the library's own table objects.
#include "except/catalogue.hpp"

#include "except/error_classes.hpp"
#include "support/message_source_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace zo {
namespace {

// A set the program asks for: its size, and which elements are formats.
struct expected_set {
    // Compared with the catalogue's name as a C string, case included, and printed as the trace of
    // failures within that set.
    const char* name;
    std::size_t size;
    // Zero-based indices of the format elements; an index absent here must be a plain text, so an
    // empty list means the set has no formats.
    std::vector<std::size_t> formats;
};

// The order is part of the expectation, because the test pairs entries with the catalogue by
// position. The entry {"parse_error text", 3, {0, 1}} says that elements 0 and 1 are formats and
// element 2 is a plain text.
const std::vector<expected_set> expected = {
    {"unknown error", 1, {}},
    {"fatal_abort", 1, {0}},
    {"range_error", 1, {0}},
    {"memory_error", 1, {0}},
    {"memory_failure codes", 4, {}},
    {"memory_failure", 1, {0}},
    {"parse_error codes", 15, {}},
    {"parse_error text", 3, {0, 1}},
    {"lng_parser codes", 13, {}},
    {"file_error text", 1, {0}},
    {"file_error codes", 9, {}},
    {"file_error dos", 37, {}},
    {"critical codes", 16, {}},
    {"@$filename_t", 5, {}},
    {"@%prompts", 2, {}},
    {"@$strlimit", 1, {}},
    {"@%open", 1, {}},
    {"@%close", 1, {}},
    {"@%read", 1, {}},
};

TEST(ExceptCatalogueTest, ListsEverySetWithItsSizeAndTheKindOfEachElement) {
    const auto sets = message_catalogue();
    // Has to stop the test on a mismatch: the loop uses one index for both lists, and a longer
    // catalogue would read past the end of the expected one.
    ASSERT_EQ(sets.size(), expected.size());
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const expected_set& e = expected[s];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(sets[s]->name(), e.name);
        // Stops here too, since the loop below asks the set for kinds and texts up to the expected
        // size.
        ASSERT_EQ(sets[s]->size(), e.size);
        for (std::size_t i = 0; i < e.size; ++i) {
            const bool format = std::find(e.formats.begin(), e.formats.end(), i) != e.formats.end();
            EXPECT_EQ(sets[s]->kind(i), format ? message_kind::formats : message_kind::texts) << i;
            // An element with nothing to say is the empty string, not null, as element 36 of
            // "file_error dos" shows in the next test.
            EXPECT_NE(sets[s]->text(i), nullptr) << i;
        }
    }
}

TEST(ExceptCatalogueTest, ShowsTheBuiltInTextsAndKeysAsThemselves) {
    const struct {
        const char* set;
        std::size_t element;
        const char* text;
    } cases[] = {
        {"unknown error", 0, "unknown error"},
        {"fatal_abort", 0, "\nfatal error! [%s(%d)]\n"},
        {"memory_failure codes", 3, "BadPtr2"},
        {"parse_error codes", 13, "String can't end in a '\\'"},
        {"parse_error text", 2, "--not available--"},
        {"lng_parser codes", 12, "NoString"},
        {"file_error dos", 36, ""},
        {"critical codes", 15, "CRIT_Unknown"},
        {"@$filename_t", 4, "noDrive"},
        {"@%prompts", 1, "Enter:Retry, ESC:abort"},
        {"@$strlimit", 0, "@$strlimit"},
        {"@%read", 0, "@%read"},
    };
    for (const auto& c : cases) {
        const catalogued_set* set = catalogued(c.set);
        // Ends the test at a name that isn't found, before the null result would be dereferenced.
        ASSERT_NE(set, nullptr) << c.set;
        EXPECT_STREQ(set->text(c.element), c.text) << c.set;
    }
}

TEST(ExceptCatalogueTest, FindsSetsByTheirExactNameOnly) {
    std::set<std::string> names;
    for (const catalogued_set* set : message_catalogue()) {
        // Compares addresses, not contents: the lookup must give back the very object in the list.
        // If two sets shared a name, at least one of them would fail here.
        EXPECT_EQ(catalogued(set->name()), set);
        names.insert(set->name());
    }
    // The std::set drops repeated names, so equal counts mean that no two sets are called the
    // same.
    EXPECT_EQ(names.size(), message_catalogue().size());
    // Another case, a trailing blank and an empty name must each find nothing, so the lookup
    // neither folds case nor trims.
    EXPECT_EQ(catalogued("Range_error"), nullptr);
    EXPECT_EQ(catalogued("range_error "), nullptr);
    EXPECT_EQ(catalogued(""), nullptr);
}

// Tables are consulted once per process, so this runs in a freshly started child process.
TEST(ExceptCatalogueTest, SeesTheTablesThemselvesOnceTheyAreLocalized) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The source must exist before the first text() call, which makes the range_error table
    // consult it. The catalogue is asked only afterwards and must show the replaced format with
    // its %d still unfilled. The exit code carries the result back to the parent.
    EXPECT_EXIT(
        {
            testing::test_source src({{"range_error", {"Index %d falsch"}}});
            (void)range_error(1, "VARARRAY", 96).text();
            std::exit(std::string(catalogued("range_error")->text(0)) == "Index %d falsch" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zo
