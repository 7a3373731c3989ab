/*
 * Runs the JSON line writer while the console is captured and compares the whole output, newline
 * included, with an expected text. The tests hand line_of() a function that makes the writer's
 * calls, and line_of() closes the line and returns what was captured. The cases cover escaping,
 * commas between nested values and output larger than the console's buffer.
 */
#include "machine/console.hpp"
#include "views/json_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace zo {
namespace {

std::string line_of(const std::function<void(json_line&)>& write) {
    machine::console_capture capture;
    json_line line;
    write(line);
    line.end();
    return capture.text();
}

TEST(ViewsJsonLineTest, TextsAreEscapedAndPcCharactersBecomeUnicode) {
    const struct {
        // A std::string, so that the case with a nul inside keeps all 10 bytes. Some literals are
        // split after a hex escape because a following "e" would be read as another hex digit.
        std::string bytes;
        const char* json;
    } cases[] = {
        {"plain text, (with) [brackets] & 100% ~", R"j("plain text, (with) [brackets] & 100% ~")j"},
        {"say \"hi\" \\ bye", R"j("say \"hi\" \\ bye")j"},
        {"line\nfeed\r\ttab", R"j("line\nfeed\r\ttab")j"},
        {"\x10"
         "error report",
         R"j("\u0010error report")j"},
        {std::string("nul\0inside", 10), R"j("nul\u0000inside")j"},
        {"\x7f", "\"\x7f\""},
        {"ung\x81ltig, au\xe1"
         "erhalb, \x8e",
         R"j("ung\u00fcltig, au\u00dferhalb, \u00c4")j"},
        {"\x80\x9e\xb0\xdb\xe0\xfe\xff", R"j("\u00c7\u20a7\u2591\u2588\u03b1\u25a0\u00a0")j"},
        {"", R"j("")j"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line_of([&](json_line& l) { l.text(c.bytes); }), std::string(c.json) + "\n")
            << c.bytes;
    }
    // A null pointer gives the bare word null, while the empty string above gives two quotes.
    EXPECT_EQ(line_of([](json_line& l) { l.text(static_cast<const char*>(nullptr)); }), "null\n");
}

TEST(ViewsJsonLineTest, CommasSeparateMembersAndElementsAtEveryLevel) {
    const std::string out = line_of([](json_line& l) {
        // A value right after its key takes no comma, nor does the first entry of a level; the
        // empty {} and [] count as elements, so "x" after them still gets one.
        l.begin_object().key("a").number(std::int16_t{-1}).key("b").begin_array();
        l.number(std::uint64_t{UINT64_MAX}).null().begin_object().end_object().begin_array();
        l.end_array().text("x").end_array().key("c").decimal(0.0394, 3).key("d");
        l.begin_object().key("e").decimal(1.0, 3).end_object().end_object();
    });
    EXPECT_EQ(out,
              R"j({"a":-1,"b":[18446744073709551615,null,{},[],"x"],"c":0.039,"d":{"e":1.000}})j"
              "\n");
}

// A line many times the buffer, and a text longer than it, arrive whole and in order.
TEST(ViewsJsonLineTest, ALineLongerThanTheBufferArrivesWhole) {
    const std::string long_text(3 * console_line::capacity + 5, 'x');
    const std::string out = line_of([&](json_line& l) {
        l.begin_array();
        // The numbers 0 to 4999 with their commas make 23,890 characters before the long text
        // begins.
        for (std::uint32_t i = 0; i < 5000; ++i) {
            l.number(i);
        }
        l.text(long_text).end_array();
    });
    std::string expected = "[";
    for (std::uint32_t i = 0; i < 5000; ++i) {
        expected += std::to_string(i) + ",";
    }
    expected += "\"" + long_text + "\"]\n";
    EXPECT_EQ(out, expected);
}

} // namespace
} // namespace zo
