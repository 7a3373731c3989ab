// What the heap's errors tell: a refused pointer's facts (the block its header names, the block
// that starts there, the block below it), what() as std::exception shows it, and the checks as
// you go with the facts of a damaged header.
#include "machine/memory_checker.hpp"
#include "support/check_interval.hpp"
#include "support/heap_fixture.hpp"
#include "support/raised.hpp"
#include "zoheap/heap_errors.hpp"

#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace zo {
namespace {

using testing::private_heap;
using testing::raised;

std::string hex5(std::uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "%05lx", static_cast<unsigned long>(a));
    return text;
}

// A host pointer as the reports show it.
std::string host_text(std::uintptr_t p) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(p));
    return text;
}

std::uint32_t header_address(const void* p) {
    return machine::linear_address(p) - zoheap::header_size;
}

// Three blocks in a row, each with a comment; `low`'s end is `mid`'s header.
struct three_blocks {
    private_heap p{512, 8};
    void* low = commented(20, "writer");
    void* mid = commented(20, "victim");
    void* high = commented(20, "above");

    void* commented(std::uint32_t n, const char* comment) {
        void* b = p.heap.allocate(n);
        p.heap.set_comment(b, comment);
        return b;
    }
    std::int16_t node(void* b) const { return p.heap.node_of(b); }
};

// A bad pointer, how it was made, and the facts its error names: the block the header names,
// the block that starts at the header and the block below it (each by its comment, null for
// none), and a piece of what() beyond the text.
struct bad_pointer_case {
    const char* name;
    std::function<void*(three_blocks&)> make;
    std::int8_t code;
    bool in_memory;
    bool in_region;
    const char* named_comment;
    const char* here_comment;
    const char* below_comment;
    const char* what_contains;
};

const bad_pointer_case bad_pointer_cases[] = {
    {"a double release",
     [](three_blocks& t) {
         t.p.heap.release(t.mid);
         return t.mid;
     },
     BadPtr2, true, true, nullptr, "victim", "writer", "names no block in use; the block here is "},
    {"a pointer into the middle of a block",
     [](three_blocks& t) {
         std::memset(t.mid, 0xFF, 20);
         return static_cast<char*>(t.mid) + 10;
     },
     BadPtr1, true, true, nullptr, nullptr, "victim",
     "header 65535 names no block in use; the block below is "},
    {"an overwritten header after a write past the block below",
     [](three_blocks& t) {
         machine::unchecked_store_word(machine::far_pointer_of(header_address(t.mid)), 0x7777);
         return t.mid;
     },
     BadPtr1, true, true, nullptr, "victim", "writer", "header 30583 names no block in use"},
    {"a write just before the user bytes, a[-1]",
     [](three_blocks& t) {
         const auto k = static_cast<std::uint16_t>(t.node(t.mid));
         machine::unchecked_store_word(machine::far_pointer_of(header_address(t.mid)),
                                       static_cast<std::uint16_t>(k | 'x' << 8));
         return t.mid;
     },
     BadPtr1, true, true, nullptr, "victim", "writer", "; the block here is "},
    {"a header overwritten with another live block's node",
     [](three_blocks& t) {
         machine::unchecked_store_word(machine::far_pointer_of(header_address(t.mid)),
                                       static_cast<std::uint16_t>(t.node(t.high)));
         return t.mid;
     },
     BadPtr1, true, true, "above", "victim", "writer", "header names the block in use "},
    {"a pointer from outside simulated memory",
     [](three_blocks&) {
         static int host_object = 0;
         return static_cast<void*>(&host_object);
     },
     BadPtr1, false, false, nullptr, nullptr, nullptr, " lies outside simulated memory"},
    {"a pointer into simulated memory outside the heap's region",
     [](three_blocks& t) { return machine::far_pointer_of(t.p.heap.region_end + 16); }, BadPtr1,
     true, false, nullptr, nullptr, nullptr, "outside the heap's region"},
};

const char* comment_of(const std::optional<block_facts>& b) {
    return b ? b->comment : nullptr;
}

TEST(ZoheapHeapErrorsBadPointerTest, EachNamesWhatItsHeaderNamesTheBlockHereAndTheBlockBelow) {
    for (const bad_pointer_case& c : bad_pointer_cases) {
        SCOPED_TRACE(c.name);
        three_blocks t;
        t.p.heap.check_every(0); // the damage is the release's to find
        void* bad = c.make(t);
        const zoheap before = t.p.heap;
        const memory_failure e = raised<memory_failure>([&] { t.p.heap.release(bad); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(t.p.heap.rover, before.rover); // refused without a change
        ASSERT_NE(e.facts(), nullptr);
        const pointer_facts& f = *e.facts();
        EXPECT_EQ(f.host, reinterpret_cast<std::uintptr_t>(bad));
        EXPECT_EQ(f.in_memory, c.in_memory);
        EXPECT_EQ(f.in_region, c.in_region);
        if (c.in_memory) {
            EXPECT_EQ(f.address, machine::linear_address(bad));
        }
        EXPECT_STREQ(comment_of(f.named), c.named_comment);
        EXPECT_STREQ(comment_of(f.here), c.here_comment);
        EXPECT_STREQ(comment_of(f.below), c.below_comment);
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(std::string(e.text()) + "\n", 0), 0u) << what;
        EXPECT_NE(what.find(c.what_contains), std::string::npos) << what;
        const std::string pointer = host_text(reinterpret_cast<std::uintptr_t>(bad));
        const std::string at = c.in_memory ? "at " + hex5(f.address) + " (" + pointer + "): "
                                           : "the pointer " + pointer + " lies";
        EXPECT_NE(what.find(at), std::string::npos) << what;
    }
}

// The blocks of the facts are named as the dump's line names them: node, start (and its host
// pointer), status, size, serial and comment; the block here is named before the block below.
// The same facts come with set_comment's and node_of's refusal.
TEST(ZoheapHeapErrorsBadPointerTest, TheBlocksAreTheDumpsLinesOfThem) {
    three_blocks t;
    t.p.heap.check_every(0);
    machine::unchecked_store_word(machine::far_pointer_of(header_address(t.mid)), 0x7777);
    const std::int16_t k = t.node(t.low);
    const zoheap_node& n = t.p.heap.nodes[k];
    const memory_failure e = raised<memory_failure>([&] { t.p.heap.set_comment(t.mid, "x"); });
    EXPECT_EQ(e.line, 222);
    ASSERT_NE(e.facts(), nullptr);
    const block_facts below = e.facts()->below.value();
    EXPECT_EQ(below.node, k);
    EXPECT_EQ(below.start, n.start);
    EXPECT_EQ(below.size, n.size);
    EXPECT_EQ(below.serial, n.serial);
    EXPECT_EQ(below.start + below.size, header_address(t.mid));
    EXPECT_EQ(e.facts()->here.value().start, header_address(t.mid));
    EXPECT_EQ(e.facts()->header, 0x7777);
    const std::string line = std::to_string(k) + ": " + hex5(n.start) + " (" +
                             host_text(machine::host_address(n.start)) + ") + " +
                             std::to_string(n.size) + " serial " + std::to_string(n.serial) +
                             " \"writer\"";
    const std::string what = e.what();
    EXPECT_NE(what.find("; the block below is " + line), std::string::npos) << what;
    EXPECT_LT(what.find("the block here is "), what.find("the block below is ")) << what;
    EXPECT_EQ(raised<memory_failure>([&] { t.p.heap.node_of(t.mid); }).facts()->below->node, k);
}

// The writers of the facts cut what does not fit their room and answer what they wrote, so that
// pieces follow each other.
TEST(ZoheapHeapErrorsBadPointerTest, TheFactsWritersKeepToTheirRoom) {
    const block_facts b{4, 0x2a4dc, 8, 5, "code"};
    char whole[128];
    const std::size_t length = name_block(whole, sizeof whole, b);
    const std::string expected =
        "4: 2a4dc (" + host_text(machine::host_address(0x2a4dc)) + ") + 8 serial 5 \"code\"";
    EXPECT_EQ(std::string(whole, length), expected);
    EXPECT_EQ(whole[length], '\0');
    char cut[12];
    EXPECT_EQ(name_block(cut, sizeof cut, b), sizeof cut - 1);
    EXPECT_EQ(std::string(cut), expected.substr(0, sizeof cut - 1));
    EXPECT_EQ(name_block(cut, 0, b), 0u);
    const block_facts uncommented{0, 0x2a742, 480446, 0, nullptr};
    EXPECT_EQ(std::string(whole, name_block(whole, sizeof whole, uncommented)),
              "0: 2a742 (" + host_text(machine::host_address(0x2a742)) +
                  ") - 480446 serial 0 no comment");
}

// The text stays the report's; what() names the limit that refused the block, the table's size.
TEST(ZoheapHeapErrorsBadPointerTest, EmptyListNamesTheNodeTableAndCarriesNoPointerFacts) {
    private_heap p(256, 2);
    void* a = p.heap.allocate(10);
    const memory_failure e = raised<memory_failure>([&] { p.heap.allocate(10); });
    EXPECT_EQ(e.code, EmptyList);
    EXPECT_EQ(e.facts(), nullptr);
    ASSERT_NE(e.table(), nullptr);
    EXPECT_EQ(e.table()->nodes, 2);
    EXPECT_STREQ(e.text(), "memory failure: EmptyList");
    EXPECT_STREQ(e.what(), "memory failure: EmptyList\n"
                           "all 2 nodes of the node table describe blocks, 244 bytes free");
    p.heap.release(a);
}

// An error is a std::exception whose what() is the report's text; where the text cannot be had,
// it is the module, line and code.
TEST(ZoheapHeapErrorsWhatTest, IsTheTextOrTheModuleLineAndCode) {
    try {
        throw memory_error(104, "zoheap\\zoheap", 100);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "out of memory allocating 104 bytes");
    }
    struct textless : memory_failure {
        textless() : memory_failure(BadPtr1, "zoheap\\zoheap", 185) {}
        const char* text() const override { throw 1; }
    };
    EXPECT_STREQ(textless().what(), "zoheap\\zoheap(185) code 1");
    struct textless_message : message_error {
        textless_message() : message_error("", "except", 173) {}
        const char* text() const override { throw 1; }
    };
    EXPECT_STREQ(textless_message().what(), "except(173)");
}

void raise_bad_ptr2() {
    throw memory_failure(BadPtr2, "zoheap\\zoheap", 186);
}

// The error leaves a noexcept function: terminate, with the error current.
void escape_uncaught() noexcept {
    void (*volatile raise)() = raise_bad_ptr2;
    raise();
}

TEST(ZoheapHeapErrorsWhatDeathTest, TerminateShowsWhat) {
    EXPECT_DEATH(escape_uncaught(), "zo::memory_failure.*\n.*what\\(\\): +memory failure: BadPtr2");
}

// Checks as you go: a header overwritten between two operations is found by the next operation
// that checks, before it changes anything, naming the operation, the node and the verdict.
TEST(ZoheapHeapErrorsCheckAsYouGoTest, FindsAnOverwrittenHeaderAtTheNextOperationThatChecks) {
    for (const std::uint32_t every : {1u, 2u, 5u}) {
        SCOPED_TRACE(every);
        three_blocks t;
        t.p.heap.check_every(every);
        const std::int16_t k = t.node(t.mid);
        machine::unchecked_store_word(machine::far_pointer_of(header_address(t.mid)), 0x7777);
        std::uint64_t done = 0;
        std::optional<heap_check_failure> found;
        std::vector<void*> taken;
        while (!found && done < 10) {
            const zoheap before = t.p.heap;
            try {
                taken.push_back(t.p.heap.allocate(4));
                ++done;
            } catch (const heap_check_failure& e) {
                found = e;
                EXPECT_EQ(t.p.heap.block_count, before.block_count); // nothing changed
            }
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(done, every - 1); // the operations before the first that checks went ahead
        EXPECT_EQ(found->operation, every);
        EXPECT_EQ(found->node, k);
        EXPECT_STREQ(found->verdict, "header does not hold its node");
        EXPECT_STREQ(found->file, "zoheap\\zoheap");
        EXPECT_EQ(found->line, 260);
        EXPECT_EQ(std::string(found->text()),
                  "heap check failed at operation " + std::to_string(every) + ": node " +
                      std::to_string(k) + ", header does not hold its node");
        // The facts a release of the damaged block would carry: the block whose header it is and
        // the block below, the likely writer past its end, on a line below the text.
        ASSERT_NE(found->facts(), nullptr);
        EXPECT_EQ(found->facts()->address, machine::linear_address(t.mid));
        EXPECT_EQ(found->facts()->header, 0x7777);
        EXPECT_EQ(found->facts()->here.value().node, k);
        EXPECT_STREQ(found->facts()->below.value().comment, "writer");
        const std::string what = found->what();
        EXPECT_EQ(what.rfind(std::string(found->text()) + "\nat " +
                                 hex5(machine::linear_address(t.mid)) + " (",
                             0),
                  0u)
            << what;
        EXPECT_NE(what.find("the block here is " + std::to_string(k) + ": "), std::string::npos);
        t.p.heap.check_every(0);
        machine::unchecked_store_word(machine::far_pointer_of(header_address(t.mid)),
                                      static_cast<std::uint16_t>(k));
        for (void* b : taken) {
            t.p.heap.release(b);
        }
    }
}

// Off, the damage is met only by the release of the damaged block; a sound heap passes every
// check, and the count starts again at each switch.
TEST(ZoheapHeapErrorsCheckAsYouGoTest, OffTheDamageIsFoundOnlyByTheRelease) {
    three_blocks t;
    t.p.heap.check_every(0);
    const std::int16_t k = t.node(t.mid);
    machine::unchecked_store_word(machine::far_pointer_of(header_address(t.mid)), 0x7777);
    void* extra = t.p.heap.allocate(4);
    EXPECT_EQ(t.p.heap.operations, 0u);
    EXPECT_EQ(raised<memory_failure>([&] { t.p.heap.release(t.mid); }).code, BadPtr1);
    machine::unchecked_store_word(machine::far_pointer_of(header_address(t.mid)),
                                  static_cast<std::uint16_t>(k));
    t.p.heap.check_every(1);
    t.p.heap.release(extra);
    t.p.heap.release(t.low);
    EXPECT_EQ(t.p.heap.operations, 2u);
}

TEST(ZoheapHeapErrorsCheckAsYouGoTest, TheUnitTestsDriveTheGlobalHeapWithChecksOn) {
    EXPECT_EQ(global_heap.check_interval, testing::check_interval());
    EXPECT_NE(global_heap.check_interval, 0u);
}

TEST(ZoheapHeapErrorsCheckAsYouGoTest, TheVerdictNamesTheFirstBrokenNode) {
    three_blocks t;
    EXPECT_EQ(t.p.heap.verify().verdict, nullptr);
    const std::int16_t k = t.node(t.high);
    t.p.heap.nodes[k].size += 2; // overlaps the free block above
    const heap_verdict v = t.p.heap.verify();
    EXPECT_EQ(v.node, k);
    EXPECT_STREQ(v.verdict, "region error");
    // A broken node of the table carries no facts of a pointer: no header was damaged.
    t.p.heap.check_every(1);
    const heap_check_failure e = raised<heap_check_failure>([&] { t.p.heap.allocate(4); });
    EXPECT_EQ(e.facts(), nullptr);
    EXPECT_EQ(std::string(e.what()), e.text());
    t.p.heap.nodes[k].size -= 2;
}

// A debug build asserts the preconditions of the heap's steps: a split asked for a block in use.
TEST(ZoheapHeapErrorsAssertDeathTest, ADebugBuildStopsASplitOfABlockInUse) {
#if !ZOHEAP_ASSERTIONS
    GTEST_SKIP() << "the preconditions are asserted only in a library built without NDEBUG";
#else
    private_heap p(256, 8);
    void* a = p.heap.allocate(10);
    EXPECT_DEATH(p.heap.split(p.heap.node_of(a), 4), "Assertion");
    p.heap.release(a);
#endif
}

} // namespace
} // namespace zo
