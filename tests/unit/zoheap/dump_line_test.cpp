// The dump's fixed-field writer against printf on the same values: every field at its edges.
#include "zoheap/dump_line.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zo {
namespace {

// The reference layout. Widths are minimums, so a wider value pushes the rest of the line to the
// right instead of being cut.
constexpr const char* node_line_format = "%3d: %05lx %c %6ld %5u   %3d %3d  %-17s %s\n";

std::string printed(const char* format, auto... values) {
    char text[1024];
    // snprintf returns the length the full text needs even when it had to cut it, so a result
    // below the buffer's size shows that nothing was lost.
    const int n = std::snprintf(text, sizeof text, format, values...);
    EXPECT_TRUE(n >= 0 && static_cast<std::size_t>(n) < sizeof text) << format;
    return std::string(text, static_cast<std::size_t>(n));
}

zoheap_node node(std::uint32_t start, std::uint32_t size, const char* comment, std::uint16_t serial,
                 std::int16_t next, std::int16_t prev) {
    // The braces zero the fields that are not set below.
    zoheap_node n{};
    n.start = start;
    n.size = size;
    n.comment = comment;
    n.serial = serial;
    n.next = next;
    n.prev = prev;
    return n;
}

// The line as write_node_line writes it, into exactly room() bytes.
std::string written(std::int32_t k, const zoheap_node& n, const char* verdict) {
    // The buffer is exactly as large as room() promises, and the writer returns the end of what it
    // wrote. The string is built from those two pointers, so no terminating nul is needed.
    const node_line line(k, n, verdict);
    std::vector<char> room(line.room());
    const char* const begin = room.data();
    const char* end = write_node_line(room.data(), line);
    EXPECT_LE(static_cast<std::size_t>(end - room.data()), room.size());
    return std::string(begin, end);
}

// The casts give each conversion the type it expects, since a mismatch in a variable argument list
// is undefined; the 16-bit links are promoted to int anyway. A null comment becomes an empty text
// because %s must not be given a null pointer.
std::string printed_line(std::int32_t k, const zoheap_node& n, const char* verdict) {
    return printed(node_line_format, static_cast<int>(k), static_cast<unsigned long>(n.start),
                   n.serial != 0 ? '+' : '-', static_cast<long>(n.size),
                   static_cast<unsigned>(n.serial), n.next, n.prev, verdict,
                   n.comment != nullptr ? n.comment : "");
}

TEST(ZoheapDumpLineTest, NodeLineIsPrintfsLineForEveryFieldAtItsEdges) {
    // Declared before the cases because a node keeps only the pointer to its comment.
    const std::string long_comment(300, 'c');
    struct {
        const char* what;
        std::int32_t k;
        zoheap_node node;
        const char* verdict;
    } const cases[] = {
        {"a block in use", 1, node(0x2a4c0, 514, "old-style malloc()", 1, 2, 0), "OK (first node)"},
        {"a free block without comment", 0, node(0x2a528, 480984, nullptr, 0, 1, 1),
         "OK (last node)"},
        {"all zero", 0, node(0, 0, "", 0, 0, 0), ""},
        {"widest values", INT32_MAX, node(0xFFFFFFFF, 0xFFFFFFFF, "x", 65535, 32767, 32767), "OK"},
        {"negative links and index", INT32_MIN, node(1, 1, nullptr, 1, -32768, -1), "unused"},
        {"spare-list end", -1, node(0x9fbfe, 2, nullptr, 0, -1, -1), "pointer error"},
        {"fields one digit wider than their width", 1000,
         node(0x100000, 1000000, "", 65535, 1000, -100), "region error"},
        {"a verdict of 17 characters", 499, node(0x10, 16, "y", 9, 5, 4), "12345678901234567"},
        {"a verdict longer than its field", 7, node(0x10, 16, "y", 9, 5, 4),
         "forward pointer mismatch"},
        {"a long comment", 42, node(0x3b6f2, 202, long_comment.c_str(), 40000, 17, 300),
         "back pointer mismatch"},
    };
    for (const auto& c : cases) {
        const std::string line = written(c.k, c.node, c.verdict);
        // With index 1000 the %3d field takes four characters, and a size of 1000000 takes seven
        // in %6ld; the writer has to widen in the same places.
        EXPECT_EQ(line, printed_line(c.k, c.node, c.verdict)) << c.what;
        // The texts at the line's end, as the page of a run takes them apart from the numbers.
        const std::size_t texts = node_line(c.k, c.node, c.verdict).texts_length();
        // Were texts larger than the line, the subtraction below would wrap around and substr
        // would throw, so the test stops here first.
        ASSERT_LE(texts, line.size()) << c.what;
        // The tail is the padded verdict, a space, the comment and the newline: "OK" with comment
        // "x" makes 17 + 1 + 1 + 1 = 20, while the 24-character "forward pointer mismatch" with
        // "y" makes 27.
        EXPECT_EQ(line.substr(line.size() - texts),
                  printed("%-17s %s\n", c.verdict, c.node.comment ? c.node.comment : ""))
            << c.what;
    }
}

TEST(ZoheapDumpLineTest, EachFieldWriterIsItsPrintfConversion) {
    char out[64];
    const auto text = [&](const char* end) {
        return std::string(static_cast<const char*>(out), end);
    };
    // Zero must still give one digit at width 0, and LONG_MIN has no positive counterpart in a
    // long, so a writer cannot simply negate it.
    for (const long v : {0L, 7L, -7L, 99999L, -99999L, LONG_MAX, LONG_MIN}) {
        for (const int width : {0, 1, 3, 6, 25}) {
            EXPECT_EQ(text(fields::right_decimal(out, v, width)), printed("%*ld", width, v))
                << v << " in " << width;
        }
    }
    for (const unsigned long v : {0UL, 9UL, 65535UL, 0xFFFFFFFFUL, ULONG_MAX}) {
        for (const int width : {0, 1, 5, 8, 24}) {
            EXPECT_EQ(text(fields::right_unsigned(out, v, width)), printed("%*lu", width, v))
                << v << " in " << width;
            // Pads with zeros where the decimal fields use spaces: 9 in width 5 is 00009.
            EXPECT_EQ(text(fields::zero_hex(out, v, width)), printed("%0*lx", width, v))
                << v << " in " << width;
        }
    }
    for (const char* s : {"", "OK", "12345678901234567", "forward pointer mismatch"}) {
        for (const int width : {0, 2, 17}) {
            // Pads on the right and never cuts: "OK" in 17 gets 15 spaces, the 17-character text
            // none, and the longer one comes out whole.
            EXPECT_EQ(text(fields::left_text(out, s, std::strlen(s), width)),
                      printed("%-*s", width, s))
                << s << " in " << width;
        }
    }
}

} // namespace
} // namespace zo
