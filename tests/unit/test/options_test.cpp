/*
 * Checks how a command line turns into a parsed_options value, which carries the chosen settings
 * and a complaint text. In each table-driven test a row holds the arguments and the expected
 * outcome; the loop parses them, compares the complaint, and looks at the settings only if the
 * complaint is empty. The setting columns of a row with a complaint are therefore fillers and
 * prove nothing. A small helper supplies the program name, and the tests at the end cover the
 * defaults and the difference between an option given as 0 and one not given.
 */
#include "test/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zo {
namespace {

// Puts a program name in front, as main receives it, so the rows list only what a user types. The
// vector is taken by value because the insert changes it, and it has no null pointer at its end:
// the count alone bounds the list.
parsed_options parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "heaptest");
    return parse_options(static_cast<int>(arguments.size()), arguments.data());
}

TEST(TestOptionsTest, ReadsTheFlagsOrTheFirstComplaint) {
    // Flags may repeat, and --help and --version may come together. A lone "--" ends the options,
    // so the "--help" after it counts as a plain argument, while "-" and the empty text are plain
    // arguments from the start. Names must match in full and in case: "--hel" and "--HELP" are
    // unknown. For "--nope=1" the complaint quotes only the part before '='. With two bad options
    // the first is reported.
    const struct {
        std::vector<const char*> arguments;
        bool help;
        bool version;
        // Control characters from the command line come back escaped, so the complaint prints as
        // plain text: ESC becomes \x1b, BEL becomes \a, and a backslash is doubled.
        const char* complaint;
    } cases[] = {
        {{}, false, false, ""},
        {{"--help"}, true, false, ""},
        {{"--version"}, false, true, ""},
        {{"--version", "--help"}, true, true, ""},
        {{"--help", "--help"}, true, false, ""},
        {{"-h"}, true, false, ""},
        {{"--"}, false, false, ""},
        {{"--", "--help"}, false, false, "unexpected argument '--help'"},
        {{"-x"}, false, false, "unknown option '-x'"},
        {{"-hh"}, false, false, "unknown option '-hh'"},
        {{"--\x1b[2J\a"}, false, false, "unknown option '--\\x1b[2J\\a'"},
        {{"--a\\b"}, false, false, "unknown option '--a\\\\b'"},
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
        const std::string line = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.help, c.help) << line;
            EXPECT_EQ(parsed.chosen.version, c.version) << line;
        }
    }
}

TEST(TestOptionsTest, IterationsTakeACountInEitherForm) {
    // The argument after --iterations is taken as its value even when it looks like an option, as
    // with "--help". Only digits count: a sign, a leading blank or a trailing letter is refused.
    // 18446744073709551615 is 2^64 - 1 and fits; one more is refused rather than wrapped to 0. A
    // missing value and an empty one give different texts, the latter ending in "not ''".
    const struct {
        std::vector<const char*> arguments;
        // An optional, so that a given 0 differs from no option at all.
        std::optional<std::uint64_t> iterations;
        const char* complaint;
    } cases[] = {
        {{"--iterations", "0"}, 0, ""},
        {{"--iterations=1024"}, 1024, ""},
        {{"--iterations", "18446744073709551615"}, UINT64_MAX, ""},
        {{"--iterations", "5", "--iterations=7"}, {}, "option '--iterations' is given twice"},
        {{"--iterations", "--help"},
         {},
         "option '--iterations' needs a count of iterations, not '--help'"},
        {{"--iterations"}, {}, "option '--iterations' needs a count of iterations"},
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
        const std::string line = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.iterations, c.iterations) << line;
        }
    }
}

TEST(TestOptionsTest, TheViewsOfTheRunAndTheirValues) {
    // The rows set an accepted name that uses '_', a digit and '$' against names refused for a
    // blank or for byte 0x87, which the complaint shows as \x87. A repeated --map is refused even
    // though each use is valid alone, and so is --json together with --summary.
    const struct {
        // The literal with \x87 is split before "ais" because 'a' is a hex digit and would be read
        // as part of the escape.
        std::vector<const char*> arguments;
        const char* language;
        bool summary;
        bool json;
        // Without --map this has no value; an empty name is refused, so it does not stand for a
        // missing option.
        std::optional<std::string> map;
        const char* complaint;
    } cases[] = {
        {{}, "English", false, false, {}, ""},
        {{"--language", "Deutsch"}, "Deutsch", false, false, {}, ""},
        {{"--language=Klingon_2$"}, "Klingon_2$", false, false, {}, ""},
        {{"--summary", "--map", "heap.svg"}, "English", true, false, "heap.svg", ""},
        {{"--json", "--map=out/m.svg"}, "English", false, true, "out/m.svg", ""},
        {{"--language"},
         "",
         false,
         false,
         {},
         "option '--language' needs a language name of letters, digits, '_' and '$'"},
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
         "not 'Fran\\x87ais'"},
        {{"--map"}, "", false, false, {}, "option '--map' needs a file name"},
        {{"--map="}, "", false, false, {}, "option '--map' needs a file name, not ''"},
        {{"--map", "a.svg", "--map", "b.svg"},
         "",
         false,
         false,
         {},
         "option '--map' is given twice"},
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

TEST(TestOptionsTest, GlyphsTakeAutoAlwaysOrNever) {
    // The three words must match exactly, so "Always" is refused. Of them only always clashes with
    // --json; auto and never pass beside it. In the clashing row --json comes last, and the
    // complaint still names it first.
    const struct {
        std::vector<const char*> arguments;
        glyph_choice glyphs;
        const char* complaint;
    } cases[] = {
        {{}, glyph_choice::automatic, ""},
        {{"--glyphs", "auto"}, glyph_choice::automatic, ""},
        {{"--glyphs=always"}, glyph_choice::always, ""},
        {{"--glyphs", "never"}, glyph_choice::never, ""},
        {{"--glyphs=never", "--glyphs", "always"}, {}, "option '--glyphs' is given twice"},
        {{"--json", "--glyphs", "never"}, glyph_choice::never, ""},
        {{"--glyphs", "auto", "--json"}, glyph_choice::automatic, ""},
        {{"--glyphs"}, {}, "option '--glyphs' needs auto, always or never"},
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

TEST(TestOptionsTest, TheLoopTheSeedTheLanguageFileAndTheErrorStatus) {
    // Many rows sit on the edges of a range. Seeds 1 and 2147483646 pass while 0 and 2147483647
    // are refused; status 125 passes and 126 is refused, and shells report 126 and 127 for
    // commands they could not run. A count for --every may be 0 and may fill all 64 bits. Giving
    // --every twice is refused even when both values are equal.
    const struct {
        std::vector<const char*> arguments;
        std::uint64_t every;
        std::optional<std::int32_t> seed;
        int error_status;
        std::optional<std::string> lng;
        const char* complaint;
    } cases[] = {
        {{}, 1024, {}, 0, {}, ""},
        {{"--every", "4096"}, 4096, {}, 0, {}, ""},
        {{"--every=0"}, 0, {}, 0, {}, ""},
        {{"--every", "18446744073709551615"}, UINT64_MAX, {}, 0, {}, ""},
        {{"--every", "x"}, {}, {}, 0, {}, "option '--every' needs a count of iterations, not 'x'"},
        {{"--every", "-1"},
         {},
         {},
         0,
         {},
         "option '--every' needs a count of iterations, not '-1'"},
        {{"--every", "1", "--every", "1"}, {}, {}, 0, {}, "option '--every' is given twice"},
        {{"--seed", "1"}, 1024, 1, 0, {}, ""},
        {{"--seed=2147483646"}, 1024, 2147483646, 0, {}, ""},
        {{"--seed", "0"},
         {},
         {},
         0,
         {},
         "option '--seed' needs a seed from 1 to 2147483646, not '0'"},
        {{"--seed", "2147483647"},
         {},
         {},
         0,
         {},
         "option '--seed' needs a seed from 1 to 2147483646, not '2147483647'"},
        {{"--seed"}, {}, {}, 0, {}, "option '--seed' needs a seed from 1 to 2147483646"},
        {{"--error-exitcode", "1"}, 1024, {}, 1, {}, ""},
        {{"--error-exitcode=125"}, 1024, {}, 125, {}, ""},
        {{"--error-exitcode", "0"}, 1024, {}, 0, {}, ""}, // off, as without the option
        {{"--error-exitcode", "126"},
         {},
         {},
         0,
         {},
         "option '--error-exitcode' needs an exit status from 0 to 125, not '126'"},
        {{"--lng", "/usr/share/zoheap/errors.lng"},
         1024,
         {},
         0,
         "/usr/share/zoheap/errors.lng",
         ""},
        {{"--lng="}, {}, {}, 0, {}, "option '--lng' needs a file name, not ''"},
        {{"--lng", "a", "--lng=b"}, {}, {}, 0, {}, "option '--lng' is given twice"},
    };
    for (const auto& c : cases) {
        const parsed_options parsed = parse(c.arguments);
        const std::string line = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.complaint, c.complaint) << line;
        if (parsed.complaint.empty()) {
            EXPECT_EQ(parsed.chosen.every, c.every) << line;
            EXPECT_EQ(parsed.chosen.seed, c.seed) << line;
            EXPECT_EQ(parsed.chosen.error_status, c.error_status) << line;
            EXPECT_EQ(parsed.chosen.lng, c.lng) << line;
        }
    }
}

TEST(TestOptionsTest, CheckEveryTakesACountOfOperations) {
    // This count is 32 bits wide, unlike the 64 bits of --every: 4294967295 is the largest
    // accepted, and 4294967296, which would wrap to 0, is refused with a complaint.
    const struct {
        std::vector<const char*> arguments;
        // 0 is also the default, so the row without arguments and the row with an explicit 0 look
        // alike here; the next test tells them apart.
        std::uint32_t every;
        const char* complaint;
    } cases[] = {
        {{}, 0, ""},
        {{"--check-every", "1"}, 1, ""},
        {{"--check-every=4294967295"}, 4294967295u, ""},
        {{"--check-every", "0"}, 0, ""},
        {{"--check-every"}, 0, "option '--check-every' needs a count of operations"},
        {{"--check-every", "1", "--check-every", "2"}, 0, "option '--check-every' is given twice"},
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

// Given, even as 0, --check-every wins over ZOHEAP_OPTIONS's check_every; not given, the heap
// keeps what the variable set.
TEST(TestOptionsTest, CheckEveryIsMarkedGivenOnlyWhenGiven) {
    EXPECT_FALSE(parse({}).chosen.check_every_given);
    EXPECT_FALSE(parse({"--iterations", "5"}).chosen.check_every_given);
    // The value equals the default here, so only the mark shows that the option was there.
    EXPECT_TRUE(parse({"--check-every", "0"}).chosen.check_every_given);
    EXPECT_TRUE(parse({"--check-every=7"}).chosen.check_every_given);
}

TEST(TestOptionsTest, AnEmptyCommandLineKeepsEveryDefault) {
    // The parse helper cannot make this case, since it adds a program name. With a count of 0 the
    // only pointer is null, so parse_options must not read even argv[0] as text.
    const char* const argv[] = {nullptr};
    const parsed_options parsed = parse_options(0, argv);
    EXPECT_EQ(parsed.complaint, "");
    EXPECT_FALSE(parsed.chosen.help);
    EXPECT_FALSE(parsed.chosen.version);
    EXPECT_FALSE(parsed.chosen.iterations.has_value());
}

} // namespace
} // namespace zo
