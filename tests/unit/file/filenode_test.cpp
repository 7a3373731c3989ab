/*
 * Checks `filenode`, one component of a path, held as flags, a name and an extension in fixed-size
 * fields. Parsing turns a text into such a node in lower case, or into a dot node if the text is
 * nothing but full stops. The text functions write a node back, and the tests compare both
 * directions. Refused input raises an error with a code and position, or with a file and line, and
 * the setters that refuse a value leave the node as it was.
 */
#include "support/raised.hpp"

#include "file/filenode.hpp"

#include "except/error_classes.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace zo {
namespace {

using testing::raised;

// The limit leaves out the terminator, hence the extra character. The result is copied into a
// string before the local buffer goes away.
std::string name_of(const filenode& node, bool upper = false) {
    char text[filenode::name_text_limit + 1];
    return node.name_text(text, upper);
}

std::string extension_of(const filenode& node, bool upper = false) {
    char text[filenode::extension_limit + 1];
    return node.extension_text(text, upper);
}

TEST(FileFilenodeTest, FieldsFollowOneAnotherWithoutGaps) {
    // Two bytes of flags and an extension of three characters with its terminator put the name at
    // offset 6.
    EXPECT_EQ(offsetof(filenode, flags), 0u);
    EXPECT_EQ(offsetof(filenode, extension), 2u);
    EXPECT_EQ(offsetof(filenode, name), 6u);
    const filenode node;
    // A new node has only the empty flag set, which sets it apart from a dot node with no dots.
    EXPECT_EQ(node.flags, 1);
    EXPECT_STREQ(node.name, "");
    EXPECT_STREQ(node.extension, "");
    EXPECT_EQ(node.dot_count(), 0);
}

TEST(FileFilenodeTest, ParseSplitsNameAndExtensionInLowerCase) {
    // `wild_extension` matters only if the text has no full stop: "readme" then gets `*` or
    // nothing, while "readme." always gets an empty extension. A missing name before the full stop
    // becomes `*`. The leading mark is stored as a flag and not as part of the name; its literal
    // is split because the "A" that follows is a hex digit.
    struct {
        const char* text;
        bool wild_extension;
        const char* name;
        const char* extension;
        std::uint16_t flags;
    } const cases[] = {
        {"errors.lng", true, "errors", "lng", 0},
        {"README.TXT", true, "readme", "txt", 0},
        {"readme", true, "readme", "*", 0},
        {"readme", false, "readme", "", 0},
        {"readme.", true, "readme", "", 0},
        {".txt", true, "*", "txt", 0},
        {"*.txt", true, "*", "txt", 0},
        {"abcdefgh.ijk", true, "abcdefgh", "ijk", 0},
        {"My File.a b", true, "my file", "a b", 0},
        {"\x1C"
         "Abc.D",
         true, "abc", "d", filenode::wild_flag},
        {"\x1C", true, "*", "*", filenode::wild_flag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const filenode node = filenode::parse(c.text, c.wild_extension);
        EXPECT_STREQ(node.name, c.name);
        EXPECT_STREQ(node.extension, c.extension);
        EXPECT_EQ(node.flags, c.flags);
    }
}

TEST(FileFilenodeTest, FullStopsAloneMakeADotNode) {
    // The empty text counts as zero dots and so gives a dot node, not an empty one.
    struct {
        const char* text;
        std::int16_t dots;
    } const cases[] = {{"", 0}, {".", 1}, {"..", 2}, {"...........", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const filenode node = filenode::parse(c.text, true);
        EXPECT_EQ(node.flags, filenode::dots_flag);
        EXPECT_EQ(node.dot_count(), c.dots);
        EXPECT_EQ(name_of(node), std::string(static_cast<std::size_t>(c.dots), '.'));
        EXPECT_EQ(extension_of(node), "");
        EXPECT_FALSE(node.has_wildcards());
    }
}

TEST(FileFilenodeTest, ParseRefusesBadCharactersAndLongFieldsAtTheirPosition) {
    // Positions count from zero and point at the first character that cannot be taken. In
    // "abcdefghi.txt" that is the ninth letter, at 8, and in "x.html" the fourth of the extension,
    // at 5. A leading mark counts as a position too, so ".a." fails at 2 and the same text behind
    // the mark at 3.
    struct {
        const char* text;
        std::int16_t code;
        std::int16_t position;
    } const cases[] = {
        {"a.b.c", 5, 3},
        {"abcdefghi.txt", 13, 8},
        {"x.html", 13, 5},
        {"a:b", 5, 1},
        {"a\\b", 5, 1},
        {"a/b", 5, 1},
        {"a.b:", 5, 3},
        {"a./", 5, 2},
        {".a.", 5, 2},
        {"\x1C.a.", 5, 3},
        {"\x1C"
         "abcdefghi",
         13, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const filenode_error e = raised<filenode_error>([&] { filenode::parse(c.text, true); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.position, c.position);
    }
}

TEST(FileFilenodeTest, TextsComeInLowerOrUpperCase) {
    const filenode node = filenode::parse("Read.Me", true);
    EXPECT_EQ(name_of(node), "read.me");
    EXPECT_EQ(name_of(node, true), "READ.ME");
    EXPECT_EQ(extension_of(node), "me");
    EXPECT_EQ(extension_of(node, true), "ME");
    // An empty extension is written without its full stop, so "readme." does not come back as it
    // was typed. The missing one was filled in by the parse and appears as ".*".
    EXPECT_EQ(name_of(filenode::parse("readme.", true)), "readme");
    EXPECT_EQ(name_of(filenode::parse("readme", true)), "readme.*");
}

TEST(FileFilenodeTest, WildcardsAreTheMarkOrAnAsteriskOrQuestionMark) {
    // "a" counts as wild because the parse gives it the extension `*`; the full stop in "a."
    // prevents that.
    struct {
        const char* text;
        bool wild;
    } const cases[] = {
        {"a.txt", false},
        {"*.txt", true},
        {"a?.txt", true},
        {"a.t?t", true},
        {"a", true},
        {"a.", false},
        {"..", false},
        {"\x1C"
         "a.txt",
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filenode::parse(c.text, true).has_wildcards(), c.wild) << c.text;
    }
}

TEST(FileFilenodeTest, DotsTextRefusesNodesWithANameAndTooManyDots) {
    char text[16];
    // A node with a name is refused whatever the size given.
    const message_error not_dots =
        raised<message_error>([&] { filenode::parse("a.txt", true).dots_text(text, 12); });
    EXPECT_STREQ(not_dots.text(), "Not a dot node");
    EXPECT_STREQ(not_dots.file, "file\\filenode");
    EXPECT_EQ(not_dots.line, 25);
    filenode twelve;
    // Twelve dots can be stored, but dots_text needs a size greater than the count: 13 is enough
    // here, whereas name_text refuses the same node and reports 12 as the index.
    twelve.make_dots(12);
    EXPECT_STREQ(twelve.dots_text(text, 13), "............");
    const range_error too_many = raised<range_error>([&] { name_of(twelve); });
    EXPECT_EQ(too_many.index, 12);
    EXPECT_STREQ(too_many.file, "file\\filenode");
    EXPECT_EQ(too_many.line, 26);
}

TEST(FileFilenodeTest, MakeDotsRefusesANegativeCount) {
    filenode node;
    const range_error e = raised<range_error>([&] { node.make_dots(-1); });
    EXPECT_EQ(e.index, -1);
    EXPECT_STREQ(e.file, "file\\filenode");
    EXPECT_EQ(e.line, 73);
    // The refused count has not changed the node. A count of zero is valid and turns it into a dot
    // node.
    EXPECT_EQ(node.flags, filenode::empty_flag);
    node.make_dots(0);
    EXPECT_EQ(node.flags, filenode::dots_flag);
}

TEST(FileFilenodeTest, SetExtensionReplacesWithinThreeCharacters) {
    filenode node;
    // An empty extension leaves the node empty; the first real one clears that state and is stored
    // in lower case.
    node.set_extension("");
    EXPECT_TRUE(node.is_empty());
    node.set_extension("DOC");
    EXPECT_STREQ(node.extension, "doc");
    EXPECT_FALSE(node.is_empty());
    // Four characters are one too many. The error comes from the shared string limit check, hence
    // the file "except", and the old extension stays.
    const message_error e = raised<message_error>([&] { node.set_extension("html"); });
    EXPECT_STREQ(e.message, "@$strlimit");
    EXPECT_STREQ(e.file, "except");
    EXPECT_EQ(e.line, 166);
    EXPECT_STREQ(node.extension, "doc");
}

} // namespace
} // namespace zo
