/*
 * Checks the parser of language text files from two sides: what a valid text puts into a
 * message_store, and which code, line, column and quoted line a bad text reports. Most tests go
 * through parse_text, which builds a new pool, store and parser, parses for one language and
 * copies the outcome into a parsed value that outlives them; render turns the store into plain
 * text for comparison. Other tests drive a parser directly, for its error text, its line-level
 * steps, its observer and its header pass. The heap block count and break_flag are shared between
 * tests, so a test has to leave both as it found them.
 */
#include "otherlib/parser.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include "console/break_flag.hpp"
#include "except/error_classes.hpp"
#include "file/pool.hpp"
#include "otherlib/message_store.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::raised;

// The sets of a store, one line each: the name, then every entry as its quoted text (or * for an
// absent one) and its number.
std::string render(const message_store& store) {
    std::string out;
    for (std::int16_t s = 0; s < store.sets.count; ++s) {
        const message_set& set = store.sets[s];
        out.append(set.name.get()).append(":");
        // Entries form a linked list, and its order is the order of the texts in the file, so the
        // rendered line also checks the sequence.
        for (const message_entry* e = set.first.get(); e != nullptr; e = e->next.get()) {
            const char* text = e->text.get();
            // A null text is an entry written as * and differs from an empty text: '' renders as
            // "" while * renders as a bare asterisk.
            if (text != nullptr) {
                // The text goes out raw, with no escaping. A text that itself ends in a quote
                // therefore shows two quotes in a row in the expected strings, and a converted \n
                // shows as a real line feed.
                out.append(" \"").append(text).append("\"");
            } else {
                out.append(" *");
            }
            out.append(" ").append(std::to_string(e->number.get())).append(";");
        }
        out += "\n";
    }
    return out;
}

// What parsing a text gave: the rendered sets, or the error as the user sees its parts (line and
// column 1-based).
struct parsed {
    std::string sets;
    // -1 stands for success because 0 is a real error code: an eleventh line in a set raises 0.
    int code = -1;
    int line = 0;
    int column = 0;
    std::string subject;
    int source_line = 0;
    std::string module;
};

// The parser type is a parameter so that a test can put in a subclass, such as throwing_parser,
// and still get the same set-up and the same leak check. Only lng_parser_error is turned into a
// result; another exception type leaves the function, and then the block count below is not
// compared.
template <class Parser = lng_parser>
parsed parse_text(const std::string& text, const char* language = "English") {
    // Taken before the pool, store and parser exist, so that the comparison at the end covers
    // whatever they allocate.
    const std::uint16_t blocks = testing::blocks_in_use();
    parsed result;
    {
        // The inner scope destroys the parser, the store and the pool, in that order, before the
        // blocks are counted again. What the caller needs must be copied into result before the
        // scope ends.
        memory_pool pool;
        message_store store;
        Parser parser(store, pool, text.c_str());
        try {
            parser.parse(language);
            // Reached only when parse returns normally, so after an error sets stays empty and a
            // partly filled store is never compared.
            result.sets = render(store);
        } catch (const lng_parser_error& e) {
            result.code = e.code;
            // The error holds zero-based positions. Going through uint16_t keeps large ones
            // positive: a zero-based 40000 comes out as 40001 even from a signed 16-bit field,
            // where it would read as a negative number.
            result.line = static_cast<std::uint16_t>(e.input_line) + 1; // shown unsigned
            result.column = static_cast<std::uint16_t>(e.column) + 1;
            result.subject = e.subject;
            // This is the place in the parser's own source that raised the error, not a line of
            // the parsed text, which is input_line.
            result.source_line = e.line;
            result.module = e.file;
        }
    }
    // Runs after a parse error as well as after a success, so a failed parse must also give back
    // every block it took. The text is printed to show which input leaked.
    EXPECT_EQ(testing::blocks_in_use(), blocks) << text;
    return result;
}

// Lets one table of texts written with \n serve for each line-end style: "a\nb" with "\r\n"
// becomes "a\r\nb". An escape spelled as backslash and n in a text is two ordinary characters and
// stays as it is.
std::string replaced_line_ends(std::string text, const std::string& line_end) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? line_end : std::string(1, c);
    }
    return out;
}

// The 1-based column just after the last character of a line.
int end_of(const std::string& line) {
    return static_cast<int>(line.size()) + 1;
}

struct error_case {
    const char* what;
    // The text is written with \n line ends; the test swaps them for the other styles before
    // parsing.
    std::string text;
    int code;
    int line;
    // 1-based, with a tab counted as one column. An error found at the end of a line lies one past
    // its last character, so an unclosed 'x in "English: 'x", which has 11 characters, is reported
    // at column 12.
    int column;
    // The whole line in which the error lies, without its line end. It is empty when the error is
    // at the end of the text on a line with nothing in it.
    std::string subject;
};

const std::string header = "#English\n";

std::string eleven_language_lines() {
    std::string text;
    for (int i = 0; i <= 10; ++i) {
        text += "#L" + std::to_string(i) + "\n";
    }
    return text + header;
}

// One main name and ten fallbacks make eleven names, one more than fit. The error is expected just
// after F10, so nine fallbacks are the most a line can carry.
const std::string ten_fallbacks = "#English, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10";

std::string set_with_lines(int n) {
    std::string text = header + "[a]\n";
    for (int i = 0; i < n; ++i) {
        text += "English: 'x'\n";
    }
    return text;
}

// Each row breaks one rule, and its position shows how far the parser got before it noticed. In
// "English: * " the blank at column 11 gives 17 because blanks are not skipped after an asterisk,
// or after a number, though they are after a quoted text. In "English: 'x\'  , 'y'" error 12 is
// reported at column 16, the comma, since the blanks after the closing quote are passed before the
// text is converted. The last two rows show that lines which will not be kept are still checked
// for syntax.
const std::vector<error_case> error_cases = {
    {"no language", "% no languages\n\n[a]\nEnglish: 'x'\n", 14, 3, 1, "[a]"},
    {"eleventh language line", eleven_language_lines(), 15, 11, 5, "#L10"},
    {"tenth fallback", ten_fallbacks + "\n[a]\n", 15, 1, end_of(ten_fallbacks), ten_fallbacks},
    {"second line of a language", header + "#German\n#English, German\n", 16, 3, 9,
     "#English, German"},
    {"header names without comma", "#English German\n[a]\n", 17, 1, 10, "#English German"},
    {"tab before the second name", "#English\t German\n", 17, 1, 11, "#English\t German"},
    {"other language's names", "#German English\n", 17, 1, 9, "#German English"},
    {"blank after an asterisk", header + "[a]\nEnglish: * \n", 17, 3, 11, "English: * "},
    {"blank after a number", header + "[a]\nEnglish: 'x', 5 'y'\n", 17, 3, 16,
     "English: 'x', 5 'y'"},
    {"empty text", "", 18, 1, 1, ""},
    {"header only", header + "% no sets\n\n", 18, 4, 1, ""},
    {"selected language in other case", "#english\n[a]\nenglish: 'x'\n", 19, 2, 1, "[a]"},
    {"undeclared fallback", "#English, German\n#French\n[a]\n", 20, 1, 17, "#English, German"},
    {"undeclared language line", header + "[a]\nFrench: 'x'\n", 20, 3, 7, "French: 'x'"},
    {"no set name", header + "  a]\n", 21, 2, 3, "  a]"},
    {"blank at the name's start", header + "[ a]  % c\n", 22, 2, 7, "[ a]  % c"},
    {"blank at the name's end", header + "[a\t]\n", 22, 2, 5, "[a\t]"},
    {"no usable line", header + "#German\n[a]  % note\nGerman: 'x'\n", 23, 3, 12, "[a]  % note"},
    {"blank before the colon", header + "[a]\nEnglish : 'x'\n", 24, 3, 8, "English : 'x'"},
    {"comma before the next set", header + "[a]\nEnglish: 'x',\n[b]\nEnglish: 'y'\n", 25, 4, 1,
     "[b]"},
    {"sign after a comma", header + "[a]\nEnglish: 'x', -1\n", 25, 3, 15, "English: 'x', -1"},
    {"list starting with a number", header + "[a]\nEnglish: 5\n", 26, 3, 10, "English: 5"},
    {"comma after a number before the next set", header + "[a]\nEnglish: 'x', 1,\n[b]\n", 26, 4, 1,
     "[b]"},
    {"two numbers", header + "[a]\nEnglish: 'x', 1, 2\n", 26, 3, 18, "English: 'x', 1, 2"},
    {"eleven lines in a set", set_with_lines(11), 0, 13, 13, "English: 'x'"},
    {"blank after #", "# English\n", 9, 1, 2, "# English"},
    {"comma without a name", "#English,\n", 9, 1, 10, "#English,"},
    {"set line without a language", header + "[a]\n'x'\n", 9, 3, 1, "'x'"},
    {"language line inside the sets", header + "[a]\n#German\n", 9, 3, 1, "#German"},
    {"text after the name", header + "[a] x\n", 11, 2, 5, "[a] x"},
    {"decimal point", header + "[a]\nEnglish: 'x', 1.5\n", 2, 3, 16, "English: 'x', 1.5"},
    {"number over 32767", header + "[a]\nEnglish: 'x', 32768\n", 3, 3, 20, "English: 'x', 32768"},
    {"decimal point after four digits", header + "[a]\nEnglish: 'x', 1234.5\n", 2, 3, 19,
     "English: 'x', 1234.5"},
    {"five digits over 32767", header + "[a]\nEnglish: 'x', 99999\n", 3, 3, 20,
     "English: 'x', 99999"},
    {"unclosed quote", header + "[a]\nEnglish: 'x\n", 7, 3, 12, "English: 'x"},
    {"unclosed quote at the end", header + "[a]\nEnglish: \"x", 7, 3, 12, "English: \"x"},
    {"unclosed brace", header + "[a]\nEnglish: {x\n", 8, 3, 12, "English: {x"},
    {"unclosed set name", header + "[a\nEnglish: 'x'\n", 8, 2, 3, "[a"},
    {"kept text ending in a backslash", header + "[a]\nEnglish: 'x\\'  , 'y'\n", 12, 3, 16,
     "English: 'x\\'  , 'y'"},
    {"set name ending in a backslash", header + "[a\\] \n", 12, 2, 6, "[a\\] "},
    {"wrong line of another language", header + "#German\n[a]\nGerman: 'x' 'y'\nEnglish: 'z'\n", 17,
     4, 13, "German: 'x' 'y'"},
    {"wrong second line of the language", header + "[a]\nEnglish: 'a'\nEnglish: 'b' 'c'\n", 17, 4,
     14, "English: 'b' 'c'"},
};

TEST(OtherlibParserTest, EveryFailureShowsItsCodeLineColumnAndLineWithEveryKindOfLineEnd) {
    // With \r\n the expected columns stay the same as with \n, because the carriage return comes
    // after the last character of a line and the quoted line leaves it out.
    for (const std::string line_end : {"\n", "\r\n", "\r"}) {
        for (const error_case& c : error_cases) {
            const parsed p = parse_text(replaced_line_ends(c.text, line_end));
            EXPECT_EQ(p.code, c.code) << c.what;
            EXPECT_EQ(p.source_line, 118) << c.what;
            EXPECT_EQ(p.module, "otherlib\\parser") << c.what;
            // With lone carriage returns the whole text counts as one line, so the table's line,
            // column and subject no longer apply. The code must be the same in each style.
            if (line_end != "\r") { // positions count LFs only (below)
                EXPECT_EQ(p.line, c.line) << c.what;
                EXPECT_EQ(p.column, c.column) << c.what;
                EXPECT_EQ(p.subject, c.subject) << c.what;
            }
        }
    }
}

TEST(OtherlibParserTest, PositionsCountLinesByTheirLineFeedsAndACarriageReturnAsAColumn) {
    // "#English" and its carriage return take columns 1 to 9, "[a]" and the next one 10 to 13, and
    // "English" 14 to 20, which puts the blank at column 21. The quoted line is the text up to the
    // last carriage return.
    const parsed p = parse_text("#English\r[a]\rEnglish 'x'\r");
    EXPECT_EQ(p.code, 24); // NoColon at the blank after the identifier
    EXPECT_EQ(p.line, 1);
    EXPECT_EQ(p.column, 21);
    EXPECT_EQ(p.subject, "#English\r[a]\rEnglish 'x'");
}

TEST(OtherlibParserTest, TheErrorTextShowsThePositionTheCodeNameAndTheLine) {
    memory_pool pool;
    message_store store;
    lng_parser parser(store, pool, "#English German\n[a]\n");
    const lng_parser_error e = raised<lng_parser_error>([&] { parser.parse("English"); });
    // The message shows the 1-based position, then the name of the code instead of its number,
    // then the offending line in quotes.
    EXPECT_STREQ(e.text(), "line 1, col 10\nNoComma\n\"#English German\"");
}

// Each doubled backslash here is a single one in the parsed text, so \\n reaches the parser as an
// escape that it has to convert itself. The three sets cover both languages present, Deutsch alone
// and English alone.
const std::string example =
    "% texts of the program's messages\n"
    "#English, Deutsch\n"
    "#Deutsch, English\n"
    "\n"
    "[parse_error text]\n"
    "English: {col %d\\n %s\\n\"%s\"},\n"
    "         {line %d, col %d\\n%s\\n\"%s\"},\n"
    "         \"--not available--\"\n"
    "Deutsch: {Spalte %d\\n %s\\n\"%s\"}, {Zeile %d, Spalte %d\\n%s\\n\"%s\"}, *\n"
    "\n"
    "[@%prompts]   % shown by the critical-error prompt\n"
    "Deutsch: 'Kritischer Fehler!', <Enter:Wiederholen, ESC:Abbruch>\n"
    "\n"
    "[critical codes]\n"
    "English: \"CRIT_Ok\", 0, \"CRIT_WriteProtOn\", 1\n";

TEST(OtherlibParserTest, EachSetKeepsTheLineOfTheBestLanguageInFileOrder) {
    // "@%prompts" has no English line, so the Deutsch fallback named in the header supplies it.
    // The first set also shows that a value list runs on over the next lines after a comma.
    EXPECT_EQ(parse_text(example).sets,
              "parse_error text: \"col %d\n %s\n\"%s\"\" 0; \"line %d, col %d\n%s\n\"%s\"\" 0; "
              "\"--not available--\" 0;\n"
              "@%prompts: \"Kritischer Fehler!\" 0; \"Enter:Wiederholen, ESC:Abbruch\" 0;\n"
              "critical codes: \"CRIT_Ok\" 0; \"CRIT_WriteProtOn\" 1;\n");
    // The mirror case: Deutsch now wins in the first set, with its * kept as an entry without
    // text, and "critical codes" falls back to English.
    EXPECT_EQ(parse_text(example, "Deutsch").sets,
              "parse_error text: \"Spalte %d\n %s\n\"%s\"\" 0; \"Zeile %d, Spalte %d\n%s\n\"%s\"\" "
              "0; * 0;\n"
              "@%prompts: \"Kritischer Fehler!\" 0; \"Enter:Wiederholen, ESC:Abbruch\" 0;\n"
              "critical codes: \"CRIT_Ok\" 0; \"CRIT_WriteProtOn\" 1;\n");
}

TEST(OtherlibParserTest, ValueListsGiveOneEntryPerTextWithItsNumber) {
    // A number belongs to the text or asterisk before it, and an entry without one gets 0: "*, 3,
    // 'y'" gives * with 3 and "y" with 0. Leading zeros do not make a number octal or too long, so
    // 00012 is 12. A comment may follow a number directly, but a blank there is an error, as the
    // error table shows. Blank and comment lines may stand between a comma and the next text.
    struct {
        std::string list;
        std::string entries;
    } const cases[] = {
        {"'x', 5", " \"x\" 5;"},
        {"'x', 'y'", " \"x\" 0; \"y\" 0;"},
        {"*", " * 0;"},
        {"*, 3, 'y'", " * 3; \"y\" 0;"},
        {"'x'   ", " \"x\" 0;"},
        {"'x' % a comment", " \"x\" 0;"},
        {"'x',\n% a comment line\n\n   'y'", " \"x\" 0; \"y\" 0;"},
        {"\n  'x', 1,\n  'y', 2", " \"x\" 1; \"y\" 2;"},
        {"'x', 32767", " \"x\" 32767;"},
        {"'x', 007", " \"x\" 7;"},
        {"'x', 0", " \"x\" 0;"},
        {"'x', 9999", " \"x\" 9999;"},
        {"'x', 10000", " \"x\" 10000;"},
        {"'x', 1234% four digits and a comment", " \"x\" 1234;"},
        {"'x', 12,'y', 00012", " \"x\" 12; \"y\" 12;"},
        {"\"a\", <b>, {c}, (d), \xAE"
         "e\xAF, 'f'",
         " \"a\" 0; \"b\" 0; \"c\" 0; \"d\" 0; \"e\" 0; \"f\" 0;"},
        {"'\\tx\\\\y'", " \"\tx\\y\" 0;"},
        {"''", " \"\" 0;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_text(header + "[a]\nEnglish: " + c.list + "\n").sets,
                  "a:" + c.entries + "\n")
            << c.list;
    }
}

TEST(OtherlibParserTest, SetNamesMayHoldBlanksAndEscapesAndMayBeEmpty) {
    // A blank inside a name is kept, while one at either end raises 22. Escapes are converted as
    // in texts, so [a\tb] is named with a real tab, and [] gives a set whose name is empty.
    EXPECT_EQ(parse_text(header + "  [a b]  % note\nEnglish: 'x'\n[a\\tb]\nEnglish: 'y'\n"
                                  "[]\nEnglish: 'z'\n")
                  .sets,
              "a b: \"x\" 0;\na\tb: \"y\" 0;\n: \"z\" 0;\n");
}

// The line-level primitives alone: where each leaves the cursor, or the code it raises there.
TEST(OtherlibParserTest, LineLevelPrimitivesStopWhereTheGrammarGoesOn) {
    struct primitive_case {
        const char* what;
        std::string text;
        // A pointer to a member function, so that one loop can run different steps, each on a new
        // parser that has read nothing yet.
        void (lng_parser::*step)();
        std::size_t cursor;
        int code;
    };
    // Ends in "  x" so that the expected cursor, the last index, shows that the blanks in front of
    // the content are passed too, not just the lines before it.
    const std::string lines = "  % a\r\n\r\n \t\n  % b\n  x";
    const primitive_case cases[] = {
        {"comment to the line end", "% note\r\nx", &lng_parser::skip_comment, 6, -1},
        {"no comment", "x % note", &lng_parser::skip_comment, 0, -1},
        {"blank and comment lines", lines, &lng_parser::next_content_line, lines.size() - 1, -1},
        {"content here", "x\n", &lng_parser::next_content_line, 0, -1},
        {"only comments to the end", "\n  % only\n", &lng_parser::next_content_line, 10, -1},
        {"comma and blanks", ", \tx", &lng_parser::expect_comma, 3, -1},
        {"no comma", "x,", &lng_parser::expect_comma, 0, 17},
        {"colon and blanks", ":  'x'", &lng_parser::expect_colon, 3, -1},
        {"no colon", " :", &lng_parser::expect_colon, 0, 24},
    };
    for (const primitive_case& c : cases) {
        memory_pool pool;
        message_store store;
        lng_parser parser(&store, &pool, c.text.c_str());
        int code = -1;
        try {
            (parser.*c.step)();
        } catch (std::int8_t raised) {
            // Called on their own, the steps raise a bare int8_t code; through parse the same
            // codes arrive inside an lng_parser_error that also carries the position.
            code = raised;
        }
        EXPECT_EQ(code, c.code) << c.what;
        // Checked after a raise as well: a missing comma or colon must leave the cursor on the
        // character found in its place, because the reported column is taken from there.
        EXPECT_EQ(static_cast<std::size_t>(parser.cursor - c.text.c_str()), c.cursor) << c.what;
    }
}

TEST(OtherlibParserTest, TheSelectedLanguageOrItsFirstAvailableFallbackIsKept) {
    const std::string languages = "  % a comment line\n\n \t#English, German, French % fallbacks\n"
                                  "#Latin\n#French\n#German\n";
    // The order in the header decides, not the order in the set: in a, German beats French
    // although it comes later in the file. In b French is the only match. In c the first English
    // line wins over both the German line and the second English one. Latin is declared but is no
    // fallback of English, so its line is passed over.
    EXPECT_EQ(parse_text(languages + "[a]\nLatin: 'l'\nFrench: 'f'\nGerman: 'g'\n"
                                     "[b]\nFrench: 'f'\n"
                                     "[c]\nEnglish: 'e1'\nGerman: 'g'\nEnglish: 'e2'\n")
                  .sets,
              "a: \"g\" 0;\nb: \"f\" 0;\nc: \"e1\" 0;\n");
}

TEST(OtherlibParserTest, LinesThatAreOnlyValidatedConvertNoText) {
    // German is not a fallback of English here, so its line is checked but not kept. Its text ends
    // in a backslash, which would raise 12 if it were converted, and the parse succeeds because it
    // is not.
    EXPECT_EQ(parse_text(header + "#German\n[a]\nGerman: 'x\\'\nEnglish: 'y'\n").sets,
              "a: \"y\" 0;\n");
}

TEST(OtherlibParserTest, TenLanguageLinesAndAThousandSetsAreTheLimits) {
    // Ten lines for the same language are accepted; the first is kept and the other nine are only
    // checked.
    EXPECT_EQ(parse_text(set_with_lines(10)).sets, "a: \"x\" 0;\n");
    std::string sets = header;
    for (int i = 0; i < 1000; ++i) {
        sets += "[s" + std::to_string(i) + "]\nEnglish: 'x'\n";
    }
    const parsed thousand = parse_text(sets);
    EXPECT_EQ(thousand.code, -1);
    // render writes one line feed per set and no name or text here contains one, so counting them
    // counts the sets.
    EXPECT_EQ(std::count(thousand.sets.begin(), thousand.sets.end(), '\n'), 1000);
    const parsed more = parse_text(sets + "[s1000]\nEnglish: 'x'\n");
    EXPECT_EQ(more.code, 0);
    EXPECT_EQ(more.line, 2002);
    EXPECT_EQ(more.column, 1);
    EXPECT_EQ(more.subject, "[s1000]");
}

TEST(OtherlibParserTest, PositionsBeyond32767NeverMoveBackwardsOrTurnNegative) {
    // A number is as long as the file allows: 32767 zeros and a 7 are 7.
    EXPECT_EQ(parse_text(header + "[a]\nEnglish: 'x', " + std::string(32767, '0') + "7\n").sets,
              "a: \"x\" 7;\n");
    const parsed point =
        parse_text(header + "[a]\nEnglish: 'x',\n" + std::string(40000, '0') + ".5\n");
    EXPECT_EQ(point.code, 2);
    EXPECT_EQ(point.line, 4);
    EXPECT_EQ(point.column, 40001); // at the point itself
    const parsed lines = parse_text(header + std::string(40000, '\n') + "x\n");
    EXPECT_EQ(lines.code, 21);
    EXPECT_EQ(lines.line, 40002);
    EXPECT_EQ(lines.subject, "x");
    const parsed columns =
        parse_text(header + "[a]\nEnglish: 'x'" + std::string(40000, ' ') + "y\n");
    EXPECT_EQ(columns.code, 17);
    EXPECT_EQ(columns.line, 3);
    // "English: 'x'" has 12 characters and 40000 blanks follow, so the y, found where a comma was
    // needed, is at column 40013.
    EXPECT_EQ(columns.column, 40013);
}

TEST(OtherlibParserTest, APendingCtrlBreakEndsTheParseWithUserEscape) {
    // Set before the parse, so the break is already pending when the first characters are read and
    // the error points to the start of the text.
    break_flag.store(1);
    const parsed p = parse_text(header + "[a]\nEnglish: 'x'\n");
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.line, 1);
    EXPECT_EQ(p.column, 1);
    EXPECT_EQ(p.subject, "#English");
    // The parser takes the break by clearing the flag. If it stayed set, the next test that parses
    // or scans would fail with code 1.
    EXPECT_EQ(break_flag.load(), 0);
}

// A parser whose allocation of pool texts throws what the test asks for.
template <class Thrown> class throwing_parser : public lng_parser {
  public:
    using lng_parser::lng_parser;
    char* alloc_text(std::uint32_t n) override {
        // Texts made while use_pool is 0 are allocated as usual, which lets the header line
        // through; the first text to throw is the set name.
        if (use_pool != 0) {
            throw Thrown{};
        }
        return lng_parser::alloc_text(n);
    }
};

struct foreign_exception {};
// Derives from memory_error to stand for the library's own errors, and has a default constructor
// because throwing_parser creates its exception with Thrown{}.
struct heap_exhausted : memory_error {
    heap_exhausted() : memory_error(1024, "zoheap\\zoheap", 100) {}
};

TEST(OtherlibParserTest, LibraryErrorsPassUnchangedAndForeignExceptionsBecomeUnexpected) {
    const std::string text = header + "[name]\nEnglish: 'x'\n";
    const parsed foreign = parse_text<throwing_parser<foreign_exception>>(text);
    EXPECT_EQ(foreign.code, 6);
    // Differs from the 118 of the grammar errors, which shows that a foreign exception is turned
    // into code 6 at another place in the parser.
    EXPECT_EQ(foreign.source_line, 126);
    EXPECT_EQ(foreign.line, 2);
    EXPECT_EQ(foreign.column, 7); // the name is made once its "]" and blanks are passed
    EXPECT_EQ(foreign.subject, "[name]");
    // parse_text does not catch memory_error, so the exception arrives here with its own type only
    // if parse has not wrapped it.
    EXPECT_THROW(parse_text<throwing_parser<heap_exhausted>>(text), heap_exhausted);
}

// Every call of the observer, with the places it names as 1-based line:column.
class recording_observer final : public lng_observer {
  public:
    // The text must be the very buffer the parser reads, and must outlive the observer: the places
    // arrive as pointers into it and are turned into positions by searching from its start.
    explicit recording_observer(const char* text) : text_(text) {}
    void entry_kept(const char* at) override { calls += "entry " + place(at) + "\n"; }
    void set_kept(const message_set& set, const char* name_at, const char* line_at,
                  const char* language) override {
        // Reads the first entry without a null check, so the set must already hold an entry when
        // this is called. The text of that entry may be null, for an asterisk.
        calls += "set " + std::string(set.name.get()) + " " + place(name_at) + ", line " +
                 place(line_at) + " " + language + ", first " +
                 (set.first->text.get() != nullptr ? set.first->text.get() : "*") + "\n";
    }
    std::string calls;

  private:
    std::string place(const char* at) const {
        // position_in counts from zero, hence the + 1 on both parts.
        const lng_position p = position_in(text_, at);
        return std::to_string(p.line + 1) + ":" + std::to_string(p.column + 1);
    }
    const char* text_;
};

// In set a the Deutsch line comes before the English one, so a parser that reported entries while
// merely passing over a line would be caught. The tab and the \r\n line ends check that places are
// counted as in errors.
const std::string observed = "#English, Deutsch\n"
                             "#Deutsch\n"
                             "  [a]  % two lines\n"
                             "Deutsch: 'x', *\n"
                             "English: \"one\", 5,\n"
                             "\t *, 'three'\n"
                             "[b]\r\n"
                             "Deutsch: {z}\r\n";

TEST(OtherlibParserTest, TheObserverHearsOfEveryKeptEntryThenItsSetWithTheirPlaces) {
    for (const char* language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        memory_pool pool;
        message_store store;
        lng_parser parser(store, pool, observed.c_str());
        recording_observer observer(observed.c_str());
        parser.observer = &observer;
        parser.parse(language);
        // The same text is parsed again without an observer, so that listening is shown not to
        // change what is stored.
        EXPECT_EQ(render(store), parse_text(observed, language).sets) << "the parse is the same";
        if (std::string(language) == "English") {
            EXPECT_EQ(observer.calls, "entry 5:10\n"
                                      "entry 6:3\n"
                                      "entry 6:6\n"
                                      "set a 3:3, line 5:1 English, first one\n"
                                      "entry 8:10\n"
                                      "set b 7:1, line 8:1 Deutsch, first z\n");
        } else {
            EXPECT_EQ(observer.calls, "entry 4:10\n"
                                      "entry 4:15\n"
                                      "set a 3:3, line 4:1 Deutsch, first x\n"
                                      "entry 8:10\n"
                                      "set b 7:1, line 8:1 Deutsch, first z\n");
        }
    }
}

TEST(OtherlibParserTest, TheHeaderAloneDeclaresEveryLanguageOrRaisesAsTheParseWould) {
    const std::uint16_t blocks = testing::blocks_in_use();
    {
        memory_pool pool;
        message_store store;
        // After the first set name comes a lone x, which a full parse would reject for its missing
        // colon. parse_header raises nothing, so it does not read into the sets.
        lng_parser parser(store, pool, "% c\n#English, Deutsch\n  #Deutsch % d\n#Latin\n[a]\nx");
        parser.parse_header();
        ASSERT_EQ(parser.declared_count, 3);
        EXPECT_STREQ(parser.declared[0], "English");
        EXPECT_STREQ(parser.declared[1], "Deutsch");
        EXPECT_STREQ(parser.declared[2], "Latin");
        // No language has been selected yet, so none is accepted; the header pass only lists what
        // the file declares.
        EXPECT_EQ(parser.accepted_count, 0);
        EXPECT_EQ(store.sets.count, 0);
    }
    const struct {
        std::string text;
        int code;
        int column;
    } broken[] = {
        {"#English German\n[a]\n", NoComma, 10},
        {"% none\n[a]\nEnglish: 'x'\n", NoLangDef, 1},
        {"#English\n#English\n", DupLang, 9},
        {"#English\n", NoStrings, 1},
    };
    for (const auto& b : broken) {
        memory_pool pool;
        message_store store;
        lng_parser parser(store, pool, b.text.c_str());
        const lng_parser_error e = raised<lng_parser_error>([&] { parser.parse_header(); });
        EXPECT_EQ(e.code, b.code) << b.text;
        // column is zero-based in the error and 1-based in the table.
        EXPECT_EQ(e.column + 1, b.column) << b.text;
    }
    EXPECT_EQ(testing::blocks_in_use(), blocks);
}

} // namespace
} // namespace zo
