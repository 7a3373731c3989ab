/*
 * Exercises `filename_t`, which splits a text into a drive, a root mark, directories and a list of
 * names, and can write these back as a path. The components are `filenode` values in two
 * heap-backed arrays, so the main fixture also compares the number of heap blocks before and after
 * each test. Tables of inputs cover parsing, writing and the errors, whose file, line and column
 * are part of what is checked. A failed parse leaves the components it had already stored, and the
 * next parse clears them. The last test asks the mounted drive for its current directory.
 */
#include "support/drive_fixture.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"

#include "file/filename.hpp"

#include "except/error_classes.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace zo {
namespace {

using testing::raised;

class FileFilenameTest : public ::testing::Test {
  protected:
    // This runs after the locals of the test body are gone, so blocks still in use would be a
    // leak, also after a constructor that raised halfway.
    void TearDown() override { EXPECT_EQ(testing::blocks_in_use(), blocks_before_); }

  private:
    // Taken when the fixture is constructed, before the test body allocates anything.
    std::uint16_t blocks_before_ = testing::blocks_in_use();
};

// The components of an array as texts joined by a blank.
std::string joined(const vararray<filenode>& nodes) {
    // An empty array gives an empty text, which is how the tables below express that there are no
    // directories or names.
    std::string text;
    for (std::int16_t i = 0; i < nodes.count; ++i) {
        char name[filenode::name_text_limit + 1];
        text.append(i > 0 ? " " : "").append(nodes[i].name_text(name, false));
    }
    return text;
}

// An index of -1 writes all names, any other value just that one. The buffer has one character
// more than the limit of 67, for the terminator.
std::string path_of(const filename_t& name, bool upper = false, std::int16_t index = -1) {
    char text[68];
    return name.path_text(index, text, 67, upper);
}

TEST_F(FileFilenameTest, ParseFindsDriveRootDirectoriesAndNames) {
    // A name without a full stop gets the default extension, or `*` if there is none, while
    // "readme." has a deliberately empty one and gets neither. The default goes to the last name
    // only: with "doc", "a;b.txt" gives "a.*" and "b.txt". `is_directory` makes the last component
    // a directory, as in "dos/sub", but not in a list of several names. A path is ambiguous if it
    // has no name, several names or a wildcard.
    struct {
        const char* text;
        std::int16_t is_directory;
        const char* default_extension;
        char drive;
        std::int16_t rooted;
        const char* directories;
        const char* names;
        const char* path;
        bool ambiguous;
    } const cases[] = {
        {"errors.lng", 0, nullptr, 0, 0, "", "errors.lng", "errors.lng", false},
        {"C:/DOS/README.TXT", 0, nullptr, 'C', 1, "dos", "readme.txt", "C:\\dos\\readme.txt",
         false},
        {"c:", 0, nullptr, 'C', 0, "", "", "C:", true},
        {"a:b.c", 0, nullptr, 'A', 0, "", "b.c", "A:b.c", false},
        {"\\x.txt", 0, nullptr, 0, 1, "", "x.txt", "\\x.txt", false},
        {"", 0, nullptr, 0, 0, "", "", "", true},
        {"readme", 0, nullptr, 0, 0, "", "readme.*", "readme.*", true},
        {"readme.", 0, nullptr, 0, 0, "", "readme", "readme", false},
        {"readme", 0, "DOC", 0, 0, "", "readme.doc", "readme.doc", false},
        {"readme.txt", 0, "doc", 0, 0, "", "readme.txt", "readme.txt", false},
        {"readme.", 0, "doc", 0, 0, "", "readme", "readme", false},
        {".txt", 0, nullptr, 0, 0, "", "*.txt", "*.txt", true},
        {"*.txt", 0, nullptr, 0, 0, "", "*.txt", "*.txt", true},
        {"../x.txt", 0, nullptr, 0, 0, "..", "x.txt", "..\\x.txt", false},
        {"..", 1, nullptr, 0, 0, "..", "", "..\\", true},
        {"dos/sub", 1, nullptr, 0, 0, "dos sub", "", "dos\\sub\\", true},
        {"dos/", 0, nullptr, 0, 0, "dos", "", "dos\\", true},
        {"a.txt;b", 0, nullptr, 0, 0, "", "a.txt b.*", "a.txt;b.*", true},
        {"a;b.txt", 0, "doc", 0, 0, "", "a.* b.txt", "a.*;b.txt", true},
        {"a.txt;b", 0, "doc", 0, 0, "", "a.txt b.doc", "a.txt;b.doc", true},
        {"a.txt;b.txt", 1, nullptr, 0, 0, "", "a.txt b.txt", "a.txt;b.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const filename_t name(c.text, c.is_directory, c.default_extension);
        EXPECT_EQ(name.drive, c.drive);
        EXPECT_EQ(name.rooted, c.rooted);
        EXPECT_EQ(joined(name.directories), c.directories);
        EXPECT_EQ(joined(name.names), c.names);
        EXPECT_EQ(path_of(name), c.path);
        EXPECT_EQ(name.ambiguous(), c.ambiguous);
    }
}

TEST_F(FileFilenameTest, PathTextInUpperCaseKeepsTheStructure) {
    const filename_t name("c:/Dos/ReadMe.txt;b.c");
    // Drive and directories are written once, in front of the first name, and further names follow
    // after a semicolon. With an index, the chosen name gets the full path to itself.
    EXPECT_EQ(path_of(name, true), "C:\\DOS\\README.TXT;B.C");
    EXPECT_EQ(path_of(name, false, 0), "C:\\dos\\readme.txt");
    EXPECT_EQ(path_of(name, true, 1), "C:\\DOS\\B.C");
}

TEST_F(FileFilenameTest, BadComponentsRaiseParseErrorsWithTheirColumn) {
    // Code 5 is a character out of place, 13 a name or extension that is too long, and 4 an empty
    // component. The column is the position within the component plus the length of the drive and
    // root, without the directories between: in "c:/dir/a:b" the colon is at 1 and "c:/" adds 3,
    // which gives 4, while "dir/a:b" gives 1.
    struct {
        const char* text;
        std::int16_t code;
        std::int16_t column;
        std::int16_t line;
    } const cases[] = {
        {"a.b.c", 5, 3, 357},      {"abcdefghi.txt", 13, 8, 357},
        {"x.html", 13, 5, 357},    {"dir/a:b", 5, 1, 357},
        {"c:/dir/a:b", 5, 4, 357}, {"1:x", 5, 1, 357},
        {"a\\\\b", 4, 0, 332},     {";a", 4, 0, 332},
        {"a;;b", 4, 0, 332},       {"c:\\a;/b", 4, 3, 332},
        {"//", 4, 1, 332},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        filename_t name;
        const parse_error e = raised<parse_error>([&] { name.parse(c.text); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.column, c.column);
        EXPECT_EQ(e.input_line, -1);
        // The subject is the whole text given to parse, not only the component that failed.
        EXPECT_STREQ(e.subject, c.text);
        EXPECT_STREQ(e.file, "file\\filename");
        EXPECT_EQ(e.line, c.line);
    }
}

TEST_F(FileFilenameTest, DotsAsANameAndWildDirectoriesRaiseTheFileNameErrors) {
    // Full stops alone are refused as a name but accepted as a directory, as "../x.txt" shows
    // above; wildcards in a directory are refused. The literal with the mark is split because a
    // hex escape takes in all hex digits that follow, and the "d" of "dir" would be one.
    struct {
        const char* text;
        const char* message;
        std::int16_t line;
    } const cases[] = {
        {"..", "dots", 64},
        {"a.txt;..", "dots", 64},
        {"*/x.txt", "wild", 75},
        {"d?r/x.txt", "wild", 75},
        {"\x1C"
         "dir/x.txt",
         "wild", 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const message_error e = raised<message_error>([&] { filename_t name(c.text); });
        EXPECT_STREQ(e.text(), c.message);
        EXPECT_STREQ(e.file, "file\\filename");
        EXPECT_EQ(e.line, c.line);
    }
}

TEST_F(FileFilenameTest, ComponentsBeforeAFailureStayAndTheNextParseStartsAfresh) {
    filename_t name;
    // The drive and both directories are stored before "a.b.c" fails, and they stay readable
    // afterwards.
    raised<parse_error>([&] { name.parse("c:/dos/sub/a.b.c"); });
    EXPECT_EQ(name.drive, 'C');
    EXPECT_EQ(joined(name.directories), "dos sub");
    // No drive or directory of the failed parse may show up in this path.
    name.parse("x.txt");
    EXPECT_EQ(path_of(name), "x.txt");
}

TEST_F(FileFilenameTest, TheWildMarkIsWrittenBackSoThatAParseGivesTheSameNodes) {
    // In each of these texts the last name carries the mark, which the check of the last node
    // below relies on. The literals are split so that "a" and "b" are not read as part of the hex
    // escape.
    const char* texts[] = {"\x1C"
                           "abc.txt",
                           "a.txt;\x1C"
                           "b.txt",
                           "\x1C"
                           "x;\x1C"
                           "y.z"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const filename_t first(text);
        const filename_t again(path_of(first).c_str());
        ASSERT_EQ(again.names.count, first.names.count);
        EXPECT_TRUE(first.names[static_cast<std::int16_t>(first.names.count - 1)].is_wild());
        for (std::int16_t i = 0; i < first.names.count; ++i) {
            // This compares whole nodes, so the flags and the bytes behind the terminators have to
            // agree as well as the visible texts.
            EXPECT_EQ(std::memcmp(&again.names[i], &first.names[i], sizeof(filenode)), 0);
        }
        EXPECT_TRUE(first.ambiguous());
    }
}

TEST_F(FileFilenameTest, TextsLongerThanTheLimitRaiseTheStringLimitErrorAndKeepWhatFitted) {
    const filename_t name("C:/dos/readme.txt");
    struct {
        std::uint16_t limit;
        // The path is 17 characters long: 2 for the drive, 1 for the root, 4 for "dos\" and 10 for
        // the name. The limit does not count the terminator, so 17 fits. Parts are added whole or
        // not at all: 16 loses the entire name, and 6 loses "dos\" and leaves "C:\".
        const char* kept; // nullptr: the whole text fits
    } const cases[] = {
        {17, nullptr}, {16, "C:\\dos\\"}, {7, "C:\\dos\\"}, {6, "C:\\"}, {2, "C:"}, {1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        char text[32];
        // The filling makes sure that the kept text was ended by the routine and not by a zero
        // that happened to be there.
        std::memset(text, '#', sizeof text);
        if (c.kept == nullptr) {
            EXPECT_STREQ(name.path_text(-1, text, c.limit, false), "C:\\dos\\readme.txt");
            continue;
        }
        const message_error e =
            raised<message_error>([&] { name.path_text(-1, text, c.limit, false); });
        EXPECT_STREQ(e.message, "@$strlimit");
        EXPECT_EQ(e.line, 166);
        EXPECT_STREQ(text, c.kept);
    }
    char text[8];
    // "C:\dos\" has exactly 7 characters, so it fits the limit of 7 and fails at 6.
    EXPECT_STREQ(name.directory_text(text, 7, false), "C:\\dos\\");
    raised<message_error>([&] { name.directory_text(text, 6, false); });
}

TEST_F(FileFilenameTest, PathTextOfOneNameChecksTheIndex) {
    const filename_t name("a.txt;b.txt");
    // With two names, 2 is the first index past the end. -2 is the nearest negative value to try,
    // since -1 means all names. The error carries the file and line of the array's own index
    // check.
    for (const std::int16_t index : {std::int16_t{2}, std::int16_t{-2}}) {
        const range_error e = raised<range_error>([&] { path_of(name, false, index); });
        EXPECT_EQ(e.index, index);
        EXPECT_STREQ(e.file, "VARARRAY");
        EXPECT_EQ(e.line, 96);
    }
}

TEST_F(FileFilenameTest, ADirectoryOfTwelveFullStopsParsesButCannotBeWritten) {
    // Parsing only counts the full stops, so twelve are stored without complaint. Writing them is
    // refused with the count as the index, as the limit for a name's text admits eleven.
    const filename_t name("............/x.txt");
    EXPECT_EQ(name.directories[0].dot_count(), 12);
    const range_error e = raised<range_error>([&] { path_of(name); });
    EXPECT_EQ(e.index, 12);
    EXPECT_STREQ(e.file, "file\\filenode");
    EXPECT_EQ(e.line, 26);
}

TEST_F(FileFilenameTest, EveryObjectOwnsTwoArrayBlocksThatClearAndCopiesKeep) {
    {
        // Each array takes its block on construction, with room for 5 nodes, even if nothing is
        // stored. The braces end the object's life before the next part.
        const std::uint16_t before = testing::blocks_in_use();
        const filename_t empty;
        EXPECT_EQ(testing::blocks_in_use(), before + 2);
        EXPECT_EQ(empty.directories.capacity, 5);
        EXPECT_EQ(empty.names.capacity, 5);
    }
    {
        filename_t name("c:/a/b/c/d/e/g/f.txt");
        // Six directories do not fit in the first 5 places, so the array has grown to 10.
        EXPECT_EQ(name.directories.capacity, 10);
        const filename_t copy(name);
        EXPECT_EQ(path_of(copy), "C:\\a\\b\\c\\d\\e\\g\\f.txt");
        EXPECT_EQ(copy.rooted, 1);
        // The copy has its own block, which is why it still gives the full path after the original
        // is cleared.
        EXPECT_NE(copy.directories.data, name.directories.data);
        name.clear();
        EXPECT_EQ(name.drive, 0);
        EXPECT_EQ(name.rooted, 0);
        EXPECT_EQ(name.directories.count, 0);
        // Clearing resets the counts but keeps the blocks at their size, ready for the next parse.
        EXPECT_EQ(name.directories.capacity, 10);
        EXPECT_EQ(name.names.capacity, 5);
        EXPECT_EQ(path_of(copy), "C:\\a\\b\\c\\d\\e\\g\\f.txt");
    }
}

class FileFilenameDriveTest : public testing::temporary_drive {};

TEST_F(FileFilenameDriveTest, DriveDirectoryTellsTheCurrentDirectoryOfDriveC) {
    std::filesystem::create_directories(drive_ / "sub" / "deeper");
    char text[68] = "unchanged";
    // In the root the answer is an empty text, and 1 still reports success.
    EXPECT_EQ(drive_directory(text, 67, 'c'), 1);
    EXPECT_STREQ(text, "");
    // A clear carry flag is how DOS reports success. The test stops here otherwise, as the checks
    // below depend on the new directory.
    ASSERT_FALSE(machine::dos_change_directory("\\sub\\deeper").carry);
    std::string texts[3];
    // Either case names the same drive, and a zero character stands for the current one.
    const char letters[] = {'c', 'C', '\0'};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(drive_directory(text, 67, letters[i]), 1) << i;
        texts[i] = text;
    }
    EXPECT_EQ(texts[0], "SUB\\DEEPER");
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(texts[2], texts[0]);
    std::strcpy(text, "unchanged");
    // '1' and '*' are no drive letters and 'd' names no mounted drive. All are answered with 0
    // rather than an error raised, and the buffer is not touched.
    for (const char letter : {'1', '*', 'd'}) {
        EXPECT_EQ(drive_directory(text, 67, letter), 0) << letter;
        EXPECT_STREQ(text, "unchanged");
    }
    // "SUB\DEEPER" has 10 characters, one more than the limit. Unlike path_text, which keeps the
    // parts that fitted, this leaves the buffer as it was.
    const message_error e = raised<message_error>([&] { drive_directory(text, 9, 'c'); });
    EXPECT_STREQ(e.message, "@$strlimit");
    EXPECT_STREQ(text, "unchanged");
}

} // namespace
} // namespace zo
