#include "strings/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zo {
namespace {

using document = json_writer<string_sink, json_layout::document, json_charset::utf8>;
using ascii_document = json_writer<string_sink, json_layout::document, json_charset::ascii>;

// Members and elements one a line, indented by two blanks; an empty container stays on its line.
TEST(StringsJsonWriterTest, ADocumentPutsEachValueOnALineOfItsOwn) {
    document json;
    json.begin_object().key("a").number(1).key("list").begin_array();
    json.text("x").begin_object().end_object().boolean(false).null();
    json.end_array().key("empty").begin_array().end_array().end_object().end();
    EXPECT_EQ(json.sink().text, "{\n"
                                "  \"a\": 1,\n"
                                "  \"list\": [\n"
                                "    \"x\",\n"
                                "    {},\n"
                                "    false,\n"
                                "    null\n"
                                "  ],\n"
                                "  \"empty\": []\n"
                                "}\n");
}

// A host text keeps its UTF-8 and maps every byte outside it to U+EF00 + byte, a character of
// that range itself included, so that the bytes can be told from the text.
TEST(StringsJsonWriterTest, HostBytesOutsideUtf8AreMappedOneToOne) {
    const struct {
        std::string bytes;
        const char* utf8;
        const char* ascii;
    } cases[] = {
        {"plain/path.lng", R"("plain/path.lng")", R"("plain/path.lng")"},
        {"f\xc3\xbcr \xf0\x9f\x98\x80", "\"f\xc3\xbcr \xf0\x9f\x98\x80\"",
         R"("f\u00fcr \ud83d\ude00")"},
        {"bad\xff", R"("bad\uefff")", R"("bad\uefff")"},
        {"cut\xc3", R"("cut\uefc3")", R"("cut\uefc3")"},
        {"\x80\xbf", R"("\uef80\uefbf")", R"("\uef80\uefbf")"},
        {"\xc0\xaf", R"("\uefc0\uefaf")", R"("\uefc0\uefaf")"},                 // overlong
        {"\xed\xa0\x80", R"("\uefed\uefa0\uef80")", R"("\uefed\uefa0\uef80")"}, // surrogate
        {"\xee\xbe\x80", R"("\uefee\uefbe\uef80")", R"("\uefee\uefbe\uef80")"}, // U+EF80 itself
        {"tab\tesc\x1b", R"("tab\tesc\u001b")", R"("tab\tesc\u001b")"},
    };
    for (const auto& c : cases) {
        document utf8;
        utf8.text(c.bytes, json_bytes::host);
        EXPECT_EQ(utf8.sink().text, c.utf8) << c.bytes;
        ascii_document ascii;
        ascii.text(c.bytes, json_bytes::host);
        EXPECT_EQ(ascii.sink().text, c.ascii) << c.bytes;
    }
}

// Code page 437 texts in a UTF-8 document: the PC's characters as UTF-8, controls escaped.
TEST(StringsJsonWriterTest, PcTextsBecomeUtf8InADocument) {
    document json;
    json.text("au\xe1"
              "en \x10\"\\");
    EXPECT_EQ(json.sink().text, "\"au\xc3\x9f"
                                "en \\u0010\\\"\\\\\"");
}

} // namespace
} // namespace zo
