/*
 * Runs command lines through parse_options and checks either the complaint it answers or the
 * options it chose. Most tests are a table with one command line per row, which the helper parse
 * turns into the count and array that a main function gets. A row whose complaint is empty also
 * states the chosen values; in a row with a complaint those values are fillers that no check
 * reads, because the loops compare them only after an empty complaint. The rows are independent of
 * each other, so a new case is just a new row.
 */
#include "test/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zo {
namespace {

// The vector is taken by value, so the program name goes in front of a copy and the table's row
// stays as it is. The array lives only until this returns, while the texts it points to are
// literals and outlast it.
parsed_options parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "heaptest");
    return parse_options(static_cast<int>(arguments.size()), arguments.data());
}

// The first complaint wins: "--x --y" names only '--x'. A complaint about an option leaves out the
// value, so "--nope=1" is reported as '--nope', and even an empty value after "=" counts as one
// that a flag does not take. Names match exactly, without abbreviations or other case. What does
// not begin with two dashes, including a single dash and the empty text, is an unexpected argument
// instead.
TEST(OptionsTest, ReadsTheFlagsOrTheFirstComplaint) {
    const struct {
        std::vector<const char*> arguments;
        bool help;
        bool version;
        const char* complaint;
    } cases[] = {
        {{}, false, false, ""},
        {{"--help"}, true, false, ""},
        {{"--version"}, false, true, ""},
        {{"--version", "--help"}, true, true, ""},
        {{"--help", "--help"}, true, false, ""},
        {{"--"}, false, false, "unknown option '--'"},
        {{"--hel"}, false, false, "unknown option '--hel'"},
        {{"--HELP"}, false, false, "unknown option '--HELP'"},
        {{"--help=yes"}, false, false, "option '--help' takes no value"},
        {{"--help="}, false, false, "option '--help' takes no value"},
        {{"--nope=1"}, false, false, "unknown option '--nope'"},
        {{"-"}, false, false, "unexpected argument '-'"},
        {{""}, false, false, "unexpected argument ''"},
        {{"--x", "--y"}, false, false, "unknown option '--x'"},
    };
    for (const auto& c : cases) {
        const parsed_options parsed = parse(c.arguments);
        // The row without arguments has no first element to show, hence the label.
        const std::string line = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.help, c.help) << line;
            EXPECT_EQ(parsed.chosen.version, c.version) << line;
        }
    }
}

// The count spans all 64 bits: 18446744073709551615 is 2^64 - 1 and is taken, while one more is
// refused rather than wrapped to 0. Only digits pass, with no sign, space or trailing letter. The
// separate form takes the next argument as its value whatever it looks like, so "--iterations
// --help" complains about '--help' and does not ask for help. When the option is repeated the last
// one holds: 5, then 7, gives 7.
TEST(OptionsTest, IterationsTakeACountInEitherForm) {
    const struct {
        std::vector<const char*> arguments;
        // An optional, because a count of 0 is a choice of its own and differs from no count
        // given.
        std::optional<std::uint64_t> iterations;
        const char* complaint;
    } cases[] = {
        {{"--iterations", "0"}, 0, ""},
        {{"--iterations=1024"}, 1024, ""},
        {{"--iterations", "18446744073709551615"}, UINT64_MAX, ""},
        {{"--iterations", "5", "--iterations=7"}, 7, ""},
        {{"--iterations", "--help"},
         {},
         "option '--iterations' needs a count of iterations, not '--help'"},
        {{"--iterations"}, {}, "option '--iterations' needs a value"},
        {{"--iterations="}, {}, "option '--iterations' needs a count of iterations, not ''"},
        {{"--iterations", "18446744073709551616"},
         {},
         "option '--iterations' needs a count of iterations, not '18446744073709551616'"},
        {{"--iterations", "+3"}, {}, "option '--iterations' needs a count of iterations, not '+3'"},
        {{"--iterations", " 3"}, {}, "option '--iterations' needs a count of iterations, not ' 3'"},
        {{"--iterations", "3x"}, {}, "option '--iterations' needs a count of iterations, not '3x'"},
    };
    for (const auto& c : cases) {
        const parsed_options parsed = parse(c.arguments);
        // Shows the whole command line, since many rows share their first argument and differ only
        // in the second.
        const std::string line = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.iterations, c.iterations) << line;
        }
    }
}

// A language name may hold '_' and '$' but no space and no byte such as 87h, and an empty name is
// refused like an empty map file name. The literal with 87h is split in two because a hex escape
// runs on over every hex digit: the "a" of "ais" would otherwise join it and make a value too
// large for a char. The JSON and summary flags are each fine alone and refused together.
TEST(OptionsTest, TheViewsOfTheRunAndTheirValues) {
    const struct {
        std::vector<const char*> arguments;
        const char* language;
        bool summary;
        bool json;
        // Empty when no map is asked for; an empty file name never stands for that, as "--map="
        // gets a complaint.
        std::optional<std::string> map;
        const char* complaint;
    } cases[] = {
        {{}, "English", false, false, {}, ""},
        {{"--language", "Deutsch"}, "Deutsch", false, false, {}, ""},
        {{"--language=Klingon_2$"}, "Klingon_2$", false, false, {}, ""},
        {{"--summary", "--map", "heap.svg"}, "English", true, false, "heap.svg", ""},
        {{"--json", "--map=out/m.svg"}, "English", false, true, "out/m.svg", ""},
        {{"--language"}, "", false, false, {}, "option '--language' needs a value"},
        {{"--language="},
         "",
         false,
         false,
         {},
         "option '--language' needs a language name of letters, digits, '_' and '$', not ''"},
        {{"--language", "Deu tsch"},
         "",
         false,
         false,
         {},
         "option '--language' needs a language name of letters, digits, '_' and '$', "
         "not 'Deu tsch'"},
        {{"--language", "Fran\x87"
                        "ais"},
         "",
         false,
         false,
         {},
         "option '--language' needs a language name of letters, digits, '_' and '$', "
         "not 'Fran\x87"
         "ais'"},
        {{"--map"}, "", false, false, {}, "option '--map' needs a value"},
        {{"--map="}, "", false, false, {}, "option '--map' needs a file name"},
        {{"--json=1"}, "", false, false, {}, "option '--json' takes no value"},
        {{"--json", "--summary"},
         "",
         false,
         false,
         {},
         "options '--json' and '--summary' do not go together: every JSON dump carries the "
         "statistics"},
    };
    for (const auto& c : cases) {
        const parsed_options parsed = parse(c.arguments);
        const std::string line = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.language, c.language) << line;
            EXPECT_EQ(parsed.chosen.summary, c.summary) << line;
            EXPECT_EQ(parsed.chosen.json, c.json) << line;
            EXPECT_EQ(parsed.chosen.map, c.map) << line;
        }
    }
}

// The three words match exactly, so "Always" is refused, and the last of repeated options holds.
// With "--json" only "always" clashes; "never" and "auto" pass beside it.
TEST(OptionsTest, GlyphsTakeAutoAlwaysOrNever) {
    const struct {
        std::vector<const char*> arguments;
        // The braces in the rows with a complaint give the enumeration's zero value, which is not
        // compared.
        glyph_choice glyphs;
        const char* complaint;
    } cases[] = {
        {{}, glyph_choice::automatic, ""},
        {{"--glyphs", "auto"}, glyph_choice::automatic, ""},
        {{"--glyphs=always"}, glyph_choice::always, ""},
        {{"--glyphs", "never"}, glyph_choice::never, ""},
        {{"--glyphs=never", "--glyphs", "always"}, glyph_choice::always, ""},
        {{"--json", "--glyphs", "never"}, glyph_choice::never, ""},
        {{"--glyphs", "auto", "--json"}, glyph_choice::automatic, ""},
        {{"--glyphs"}, {}, "option '--glyphs' needs a value"},
        {{"--glyphs="}, {}, "option '--glyphs' needs auto, always or never, not ''"},
        {{"--glyphs", "Always"}, {}, "option '--glyphs' needs auto, always or never, not 'Always'"},
        {{"--glyphs", "yes"}, {}, "option '--glyphs' needs auto, always or never, not 'yes'"},
        {{"--glyphs=always", "--json"},
         {},
         "options '--json' and '--glyphs=always' do not go together: the JSON text is UTF-8 "
         "already"},
    };
    for (const auto& c : cases) {
        const parsed_options parsed = parse(c.arguments);
        const std::string line = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.glyphs, c.glyphs) << line;
        }
    }
}

// The count has 32 bits: 4294967295 is 2^32 - 1 and is taken, one more is refused, and "-1" is
// refused too instead of wrapping round to that largest value.
TEST(OptionsTest, CheckEveryTakesACountOfOperations) {
    const struct {
        std::vector<const char*> arguments;
        // A plain number, unlike the count of iterations: the default is 0, so giving 0 and
        // leaving the option out come to the same.
        std::uint32_t every;
        const char* complaint;
    } cases[] = {
        {{}, 0, ""},
        {{"--check-every", "1"}, 1, ""},
        {{"--check-every=4294967295"}, 4294967295u, ""},
        {{"--check-every", "0"}, 0, ""},
        {{"--check-every"}, 0, "option '--check-every' needs a value"},
        {{"--check-every=4294967296"},
         0,
         "option '--check-every' needs a count of operations, not '4294967296'"},
        {{"--check-every", "-1"},
         0,
         "option '--check-every' needs a count of operations, not '-1'"},
    };
    for (const auto& c : cases) {
        const parsed_options parsed = parse(c.arguments);
        const std::string line = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.check_every, c.every) << line;
        }
    }
}

// Calls parse_options directly, as the helper would add a program name. With a count of 0 the
// array holds only its closing null pointer, so the parser may not assume that there is a name to
// skip.
TEST(OptionsTest, AnEmptyCommandLineKeepsEveryDefault) {
    const char* const argv[] = {nullptr};
    const parsed_options parsed = parse_options(0, argv);
    EXPECT_EQ(parsed.complaint, "");
    EXPECT_FALSE(parsed.chosen.help);
    EXPECT_FALSE(parsed.chosen.version);
    EXPECT_FALSE(parsed.chosen.iterations.has_value());
}

} // namespace
} // namespace zo
