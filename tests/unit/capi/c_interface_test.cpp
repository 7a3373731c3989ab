#include "capi/session.hpp"
#include "except/block_facts.hpp"
#include "machine/console.hpp"
#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "support/check_interval.hpp"
#include "support/heap_fixture.hpp"
#include "support/temp_folder.hpp"
#include "unit/capi/from_c.h"
#include "unit/capi/routed_c.h"
#include "views/stats.hpp"
#include "zoheap/zoheap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zo {
namespace {

std::string global_dump() {
    machine::console_capture capture;
    zo_dump();
    return capture.text();
}

const zoheap_node& node_at(const void* p) {
    return testing::node_at(global_heap, p);
}

// Each test's reports go to a log instead of the default handler, and the test leaves the global
// heap holding the blocks it found. Two lasting blocks of the library come first, before the
// dumps that a test compares: the console's buffer, taken at its first output, and the one
// buffer of the error texts, a report's text, given room for the texts of these tests (25 to 103
// bytes) so that no report resizes it.
class CapiCInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        global_dump();
        error_text_buffer.reserve(110);
        zo_set_error_handler(
            [](const char* report, void* log) {
                static_cast<std::vector<std::string>*>(log)->push_back(report);
            },
            &reports);
        blocks_ = testing::blocks_in_use();
    }
    void TearDown() override {
        zo_set_error_handler(nullptr, nullptr);
        EXPECT_EQ(testing::blocks_in_use(), blocks_);
        EXPECT_EQ(zo_check(), nullptr);
    }
    std::vector<std::string> reports;

  private:
    std::uint16_t blocks_ = 0;
};

TEST_F(CapiCInterfaceTest, TheHeaderCompilesAsC11AndItsCallsWorkFromC) {
    EXPECT_EQ(calls_from_c(), 0);
    EXPECT_TRUE(reports.empty());
}

// ZOHEAP_ROUTE_MALLOC: each of the C library's calls answers a block of the heap in use, its
// comment the call's place, file name and line; the routed free releases them.
TEST_F(CapiCInterfaceTest, RoutedCallsMakeBlocksCommentedWithTheirPlace) {
    routed_call calls[routed_call_count];
    routed_calls(calls);
    for (int i = 1; i < routed_call_count; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(global_heap.live_node(calls[i].block), 0);
        EXPECT_STREQ(node_at(calls[i].block).comment,
                     ("routed_c.c:" + std::to_string(calls[i].line)).c_str());
    }
    EXPECT_STREQ(static_cast<const char*>(calls[4].block), "routed");
    EXPECT_EQ(static_cast<const unsigned char*>(calls[2].block)[11], 0);
    EXPECT_EQ(machine::linear_address(calls[5].block) % 8, 0u);
    routed_free(calls);
    EXPECT_TRUE(reports.empty());
}

// The commented forms of calloc, realloc, strdup and aligned_alloc: the block carries the comment
// given, realloc's in place of the one it had, moved or not.
TEST_F(CapiCInterfaceTest, TheCommentedFormsGiveTheirBlocksTheComment) {
    void* zeros = zo_calloc_commented(4, 5, "zeros");
    char* copy = zo_strdup_commented("text", "copy");
    void* aligned = zo_aligned_alloc_commented(16, 24, "aligned");
    void* from_null = zo_realloc_commented(nullptr, 6, "from null");
    void* below = zo_malloc_commented(8, "below");
    void* blocker = zo_malloc(8); // above it, so that growing it moves it
    void* grown = zo_realloc_commented(below, 400, "grown");
    ASSERT_NE(grown, below);
    EXPECT_STREQ(node_at(grown).comment, "grown");
    void* shrunk = zo_realloc_commented(grown, 10, "shrunk");
    const struct {
        void* block;
        const char* comment;
    } made[] = {{zeros, "zeros"},
                {copy, "copy"},
                {aligned, "aligned"},
                {from_null, "from null"},
                {shrunk, "shrunk"}};
    for (const auto& m : made) {
        ASSERT_NE(m.block, nullptr) << m.comment;
        EXPECT_STREQ(node_at(m.block).comment, m.comment);
    }
    EXPECT_EQ(shrunk, grown);
    EXPECT_EQ(machine::linear_address(aligned) % 16, 0u);
    EXPECT_EQ(zo_strdup_commented(nullptr, "none"), nullptr);
    for (void* p : {zeros, static_cast<void*>(copy), aligned, from_null, blocker, shrunk}) {
        zo_free(p);
    }
    EXPECT_TRUE(reports.empty());
}

// Beyond the 65535 bytes of the stress test's routing, up to what the region holds.
TEST_F(CapiCInterfaceTest, MallocAnswersABlockOfItsOwnForAnySizeTheRegionHolds) {
    void* a = zo_malloc(0);
    void* b = zo_malloc(0);
    void* large = zo_malloc(100000);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(node_at(a).size, 2u);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(node_at(large).size, 100002u);
    EXPECT_EQ(node_at(large).comment, nullptr);
    zo_free(large);
    zo_free(b);
    zo_free(a);
    zo_free(nullptr);
}

// Each refusal answers NULL with ENOMEM and leaves the heap as it was; none reaches the handler.
TEST_F(CapiCInterfaceTest, RequestsTheHeapCannotMeetAnswerNullWithEnomem) {
    void* kept = zo_malloc(10);
    std::memcpy(kept, "kept", 5);
    const std::vector<std::pair<const char*, std::function<void*()>>> calls = {
        {"zo_malloc beyond the region", [] { return zo_malloc(600000); }},
        {"zo_malloc beyond 32 bits", [] { return zo_malloc(SIZE_MAX); }},
        {"zo_calloc overflowing", [] { return zo_calloc(SIZE_MAX / 2, 3); }},
        {"zo_calloc beyond the region", [] { return zo_calloc(1 << 20, 1); }},
        {"zo_malloc_commented", [] { return zo_malloc_commented(600000, "x"); }},
        {"zo_aligned_alloc", [] { return zo_aligned_alloc(16, 600000); }},
        {"zo_realloc", [&] { return zo_realloc(kept, 600000); }},
    };
    const std::string before = global_dump();
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(call(), nullptr);
        EXPECT_EQ(errno, ENOMEM);
    }
    EXPECT_EQ(global_dump(), before);
    EXPECT_STREQ(static_cast<char*>(kept), "kept");
    EXPECT_TRUE(reports.empty());
    zo_free(kept);
}

TEST_F(CapiCInterfaceTest, AFullNodeTableAnswersNullWithEnomem) {
    std::vector<void*> blocks;
    errno = 0;
    while (void* p = zo_malloc(0)) {
        blocks.push_back(p);
    }
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(global_heap.spare_head, -1);
    EXPECT_TRUE(reports.empty());
    for (void* p : blocks) {
        zo_free(p);
    }
}

TEST_F(CapiCInterfaceTest, CallocZeroesTheBytesOfAReusedBlock) {
    void* dirty = zo_malloc(64);
    std::memset(dirty, 0xAB, 64);
    zo_free(dirty); // the rover stays at its block, where the next fit begins
    auto* zeroed = static_cast<unsigned char*>(zo_calloc(8, 8));
    ASSERT_EQ(static_cast<void*>(zeroed), dirty);
    EXPECT_EQ(std::count(zeroed, zeroed + 64, 0), 64);
    zo_free(zeroed);
}

// The block above a fresh block is the free rest it was split from; a block allocated after it
// makes it move.
TEST_F(CapiCInterfaceTest, ReallocKeepsTheBytesUpToTheSmallerSizeInPlaceOrMoved) {
    auto* p = static_cast<char*>(zo_malloc_commented(10, "resized"));
    std::memcpy(p, "0123456789", 10);
    EXPECT_EQ(zo_realloc(p, 400), p); // grown into the free block above
    EXPECT_EQ(node_at(p).size, 402u);
    EXPECT_EQ(zo_realloc(p, 4), p); // shrunk, the rest given back
    EXPECT_EQ(node_at(p).size, 6u);
    EXPECT_EQ(std::string(p, 4), "0123");
    void* above = zo_malloc(8);
    auto* moved = static_cast<char*>(zo_realloc(p, 300));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    EXPECT_EQ(std::string(moved, 4), "0123");
    EXPECT_STREQ(node_at(moved).comment, "resized");
    EXPECT_EQ(global_heap.live_node(p), zoheap::free_block);
    void* empty = zo_realloc(moved, 0);
    EXPECT_EQ(node_at(empty).size, 2u);
    void* fresh = zo_realloc(nullptr, 12);
    EXPECT_EQ(node_at(fresh).size, 14u);
    for (void* b : {fresh, empty, above}) {
        zo_free(b);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(CapiCInterfaceTest, StrdupCopiesATextAndRefusesNull) {
    char* copy = zo_strdup("a text");
    EXPECT_STREQ(copy, "a text");
    EXPECT_EQ(node_at(copy).size, 10u);
    errno = 0;
    EXPECT_EQ(zo_strdup(nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    zo_free(copy);
}

TEST_F(CapiCInterfaceTest, AlignedAllocAlignsToPowersOfTwoUpTo16AndRefusesOthers) {
    for (const std::size_t alignment : {1, 2, 4, 8, 16}) {
        void* p = zo_aligned_alloc(alignment, 24);
        ASSERT_NE(p, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << alignment;
        zo_free(p);
    }
    for (const std::size_t alignment : {0, 3, 12, 32}) {
        errno = 0;
        EXPECT_EQ(zo_aligned_alloc(alignment, 24), nullptr) << alignment;
        EXPECT_EQ(errno, EINVAL) << alignment;
    }
}

TEST_F(CapiCInterfaceTest, CommentsShowInTheDumpAndTheStatisticsAreTheHeaps) {
    void* p = zo_malloc_commented(30, "parsed record");
    void* q = zo_malloc(30);
    zo_set_comment(q, "token list");
    const std::string dump = global_dump();
    EXPECT_NE(dump.find("parsed record\n"), std::string::npos);
    EXPECT_NE(dump.find("token list\n"), std::string::npos);
    const zo_stats c = zo_get_stats();
    const heap_statistics s = gather_statistics(global_heap);
    EXPECT_EQ(c.blocks_in_use, s.blocks_in_use);
    EXPECT_EQ(c.bytes_in_use, s.bytes_in_use);
    EXPECT_EQ(c.largest_free, s.largest_free);
    EXPECT_EQ(c.spare_nodes, s.spare_nodes);
    EXPECT_EQ(c.fragmentation, s.fragmentation());
    zo_free(q);
    zo_free(p);
}

// A host pointer as the reports show it beside an address.
std::string host_of(const void* p) {
    char text[32];
    return std::string(text, name_host(text, sizeof text, reinterpret_cast<std::uintptr_t>(p)));
}

// The handler has the call and what() of its error; the call does nothing more.
TEST_F(CapiCInterfaceTest, ABadPointerReachesTheHandlerWithItsReportAndChangesNothing) {
    void* keep = zo_malloc(8); // keeps the released block from merging with the one below
    void* released = zo_malloc(8);
    void* above = zo_malloc(8);
    zo_free(released);
    int host = 0;
    const std::string at = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%05lx",
                      static_cast<unsigned long>(machine::linear_address(released)));
        return std::string(text);
    }();
    const std::string before = global_dump();
    zo_free(released);
    EXPECT_EQ(zo_realloc(released, 20), nullptr);
    zo_set_comment(static_cast<char*>(keep) + 2, "x");
    zo_free(&host);
    EXPECT_EQ(global_dump(), before);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].rfind("zo_free: memory failure: BadPtr2\nat " + at + " (" +
                                   host_of(released) + "): header " +
                                   std::to_string(global_heap.header_of(released)) +
                                   " names no block in use",
                               0),
              0u);
    EXPECT_EQ(reports[1].rfind("zo_realloc: memory failure: BadPtr2\n", 0), 0u);
    EXPECT_EQ(reports[2].rfind("zo_set_comment: memory failure: BadPtr1\n", 0), 0u);
    EXPECT_EQ(reports[3], "zo_free: memory failure: BadPtr1\nthe pointer " + host_of(&host) +
                              " lies outside simulated memory");
    zo_free(above);
    zo_free(keep);
}

// A header overwritten: the check finds it, and with the checks as you go the next
// call is refused before it changes anything.
TEST_F(CapiCInterfaceTest, ADamagedHeapIsTheChecksVerdictAndRefusesTheNextCall) {
    void* damaged = zo_malloc(6);
    std::byte* header_at = static_cast<std::byte*>(damaged) - zoheap::header_size;
    const std::uint16_t header = global_heap.header_of(damaged);
    machine::unchecked_store_word(header_at, 0x4747);
    const char* verdict = zo_check();
    ASSERT_NE(verdict, nullptr);
    EXPECT_NE(std::string(verdict).find("header does not hold its node"), std::string::npos);
    zo_check_every(1);
    const std::string before = global_dump();
    EXPECT_EQ(zo_malloc(10), nullptr);
    EXPECT_EQ(global_dump(), before);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("zo_malloc: heap check failed at operation 1: node ", 0), 0u);
    machine::unchecked_store_word(header_at, header);
    zo_check_every(testing::check_interval());
    zo_free(damaged);
}

TEST(CapiCInterfaceDeathTest, TheDefaultHandlerWritesTheReportToStandardErrorAndAborts) {
    int host = 0;
    EXPECT_DEATH(zo_free(&host), "^zoheap: zo_free: memory failure: BadPtr1\n"
                                 "the pointer 0x[0-9a-f]+ lies outside simulated memory\n$");
}

// What the program printed through stdio before the fault, still in its buffer when standard
// output is a file or a pipe, goes out before the process aborts, and the console's bytes before
// it, in the order they were written.
TEST(CapiCInterfaceDeathTest, TheDefaultHandlerKeepsWhatTheProgramPrintedBeforeTheFault) {
    const testing::temp_folder folder;
    const std::filesystem::path out = folder.path() / "out.txt";
    std::fflush(stdout);
    int host = 0;
    EXPECT_DEATH(
        {
            const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, 1);
            std::printf("the program's line\n");
            zo_dump();
            std::printf("printed before the fault");
            zo_free(&host);
        },
        "^zoheap: zo_free: memory failure: BadPtr1\n");
    const std::string text = testing::contents(out);
    EXPECT_EQ(text.rfind("the program's line\nfree list at ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("\nprinted before the fault")) << text;
}

// Each thread keeps its own blocks, filled with its own byte, and checks them at every step.
TEST_F(CapiCInterfaceTest, TwoThreadsHammeringTheInterfaceLeaveTheHeapSound) {
    const auto hammer = [](unsigned char mark, bool* sound) {
        std::vector<unsigned char*> blocks(40, nullptr);
        std::vector<std::size_t> sizes(40, 0);
        std::uint32_t seed = mark;
        for (int i = 0; i < 4000; ++i) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t slot = (seed >> 8) % blocks.size();
            const std::size_t n = (seed >> 16) % 200;
            unsigned char* p = blocks[slot];
            if (std::count(p, p + sizes[slot], mark) != static_cast<long>(sizes[slot])) {
                *sound = false;
            }
            p = static_cast<unsigned char*>(i % 3 == 0 ? zo_realloc(p, n) : zo_malloc(n));
            if (i % 3 != 0) {
                zo_free(blocks[slot]);
            }
            std::memset(p, mark, n);
            blocks[slot] = p;
            sizes[slot] = n;
        }
        for (unsigned char* p : blocks) {
            zo_free(p);
        }
    };
    bool first_sound = true;
    bool second_sound = true;
    std::thread first(hammer, 'a', &first_sound);
    std::thread second(hammer, 'b', &second_sound);
    first.join();
    second.join();
    EXPECT_TRUE(first_sound);
    EXPECT_TRUE(second_sound);
    EXPECT_TRUE(reports.empty());
}

// The page and the map of the moments recorded; the report of a failure after them is recorded
// first, so the page holds it.
TEST_F(CapiCInterfaceTest, TheRecordedMomentsAndAFailureAfterThemMakeThePage) {
    const testing::temp_folder folder;
    const std::string page = (folder.path() / "heap.html").string();
    const std::string map = (folder.path() / "heap.svg").string();
    zo_record("at the start");
    void* words = zo_malloc_commented(40, "word list");
    zo_record("a list of words");
    zo_free(static_cast<char*>(words) + 2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(zo_write_page(page.c_str()), nullptr);
    EXPECT_EQ(zo_write_map(map.c_str()), nullptr);
    const std::string html = testing::contents(page);
    for (const char* text : {"at the start", "a list of words", "word list", "BadPtr1"}) {
        EXPECT_NE(html.find(text), std::string::npos) << text;
    }
    EXPECT_NE(testing::contents(map).find("<svg "), std::string::npos);
    const char* refused = zo_write_page((folder.path() / "no folder" / "heap.html").c_str());
    ASSERT_NE(refused, nullptr);
    EXPECT_STREQ(refused, "No such file or directory");
    EXPECT_STREQ(zo_write_map(nullptr), "no path given");
    zo_free(words);
}

// A call waits while another holds the lock; with threads=0 there is no lock to wait for. (The
// wait for the locked call's answer is bounded so that a lock that fails to hold is seen.)
TEST_F(CapiCInterfaceTest, ThreadsZeroTakesNoLock) {
    using namespace std::chrono_literals;
    for (const bool locking : {true, false}) {
        SCOPED_TRACE(locking);
        c_interface::set_locking(locking);
        std::future<zo_stats> call;
        {
            const c_interface::session another_call;
            call = std::async(std::launch::async, [] { return zo_get_stats(); });
            const std::future_status answered = call.wait_for(locking ? 50ms : 10s);
            EXPECT_EQ(answered == std::future_status::ready, !locking);
        }
        EXPECT_NE(call.get().ring_nodes, 0u);
    }
    c_interface::set_locking(true);
}

} // namespace
} // namespace zo
