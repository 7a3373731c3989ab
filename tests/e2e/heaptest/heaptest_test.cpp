// The stress-test program end to end: deterministic start, Ctrl-C, final dump, exit status.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string_view>

namespace zo {
namespace {

using testing::program_folder;
using testing::program_run;
using testing::run_until;

// The dump blocks printed from `from` on: address -> (status, size), for the first dump there.
std::map<std::string, std::string> blocks_of_dump(const std::string& out, std::size_t from) {
    std::map<std::string, std::string> blocks;
    std::istringstream lines(out.substr(from));
    std::string line;
    std::getline(lines, line); // the header line
    while (std::getline(lines, line) && line.size() > 5 && line[3] == ':') {
        std::istringstream fields(line.substr(4));
        std::string address, status, size;
        fields >> address >> status >> size;
        blocks[address] = status + " " + size;
    }
    return blocks;
}

// FNV-1a, 64 bits: a checksum that pins a long output without storing it.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    return h;
}

// The output up to and with the dump after 1,048,576 iterations: 1025 dumps, every address, node,
// serial and comment of them, recorded from the program as first built.
TEST(HeaptestTest, OutputUpToTheDumpAfter1048576IterationsKeepsItsChecksum) {
    const std::string marker = "\nafter 1049600 iterations\n";
    const program_run run = run_until(marker);
    ASSERT_TRUE(run.exited_zero());
    const std::size_t end = run.output.find(marker);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end, 27250704u);
    EXPECT_EQ(fnv1a(std::string_view(run.output).substr(0, end)), 0x13565ee3e06bf192u);
}

TEST(HeaptestTest, FirstDumpShowsTheStandardOutputBufferAsNodeOne) {
    const program_run run = run_until("\nafter 0 iterations\n");
    ASSERT_TRUE(run.exited_zero());
    EXPECT_EQ(run.output.rfind("12345678901234567890\n", 0), 0u);
    EXPECT_NE(run.output.find("  1: 2a4c0 +    514     1"), std::string::npos);
    EXPECT_NE(run.output.find("OK (first node)   old-style malloc()\n"), std::string::npos);
}

TEST(HeaptestTest, CtrlCEndsTheLoopWithTheFinalDumpOfTheFirstDumpsBlocks) {
    const program_run run = run_until("\nafter 1024 iterations\n");
    ASSERT_TRUE(run.exited_zero());
    const std::string& out = run.output;
    const std::size_t first_dump = out.find("free list at");
    const std::size_t final_dump = out.rfind("free list at");
    ASSERT_NE(first_dump, final_dump);
    // The final dump follows the last iteration dump's lines and ends the output.
    EXPECT_EQ(out.find("snapshot at point of error"), std::string::npos);
    EXPECT_EQ(out.find("error caught in test block"), std::string::npos);
    EXPECT_EQ(blocks_of_dump(out, first_dump), blocks_of_dump(out, final_dump));
}

} // namespace
} // namespace zo
