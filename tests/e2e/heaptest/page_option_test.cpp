// ZOHEAP_OPTIONS page=PATH end to end: the program's output stays as it is, and the page of its
// global heap, recorded every record_every operations, is written when it exits; a page that
// cannot be written is one line on standard error.
#include "support/program_runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zo {
namespace {

using testing::answered;
using testing::program_folder;
using testing::program_run;

program_run run_in(const program_folder& f, const std::vector<std::string>& environment) {
    return testing::run({.folder = f.path(),
                         .arguments = {"--iterations", "20000"},
                         .environment = environment,
                         .output = testing::output_to::files,
                         .time_limit = std::chrono::seconds(20),
                         .output_limit = 1u << 30});
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(HeaptestPageOptionTest, ThePageOfTheGlobalHeapIsWrittenAtExitAndTheOutputStaysAsItIs) {
    const program_folder f;
    const program_run plain = run_in(f, {});
    const program_run paged = run_in(f, {"ZOHEAP_OPTIONS=page=heap.html,record_every=5000"});
    ASSERT_TRUE(answered(plain));
    ASSERT_TRUE(answered(paged));
    EXPECT_TRUE(paged.exited_zero());
    EXPECT_EQ(paged.errors, "");
    EXPECT_EQ(paged.output, plain.output);
    const std::string page = contents(f.path() / "heap.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find(R"("axis":"operations")"), std::string::npos);
    EXPECT_NE(page.find(R"("label":"at the start")"), std::string::npos);
    // 20000 iterations take some 41000 operations: eight moments, the start and the last among
    // them.
    for (const char* moment : {"5000", "40000"}) {
        EXPECT_NE(page.find(std::string(R"("label":"after )") + moment + R"( operations")"),
                  std::string::npos)
            << moment;
    }
    EXPECT_EQ(page.find(R"("label":"after 45000 operations")"), std::string::npos);
}

TEST(HeaptestPageOptionTest, APageThatCannotBeWrittenIsOneLineOnStandardError) {
    const program_folder f;
    const program_run run = run_in(f, {"ZOHEAP_OPTIONS=page=no/such/folder/heap.html"});
    ASSERT_TRUE(answered(run));
    EXPECT_TRUE(run.exited_zero());
    EXPECT_EQ(run.errors, "zoheap: cannot write the page 'no/such/folder/heap.html': No such file "
                          "or directory\n");
}

// The path comes from the environment: it replaces only a page of an earlier run, never another
// file, which a slip of the keyboard might name.
TEST(HeaptestPageOptionTest, AFileThatIsNoPageIsLeftAsItIs) {
    const program_folder f;
    f.folder.write("main.c", "int main() {}\n");
    const program_run run = run_in(f, {"ZOHEAP_OPTIONS=page=main.c"});
    ASSERT_TRUE(answered(run));
    EXPECT_TRUE(run.exited_zero());
    EXPECT_EQ(
        run.errors,
        "zoheap: nothing is recorded: the page 'main.c' would replace a file that is no page\n");
    EXPECT_EQ(contents(f.path() / "main.c"), "int main() {}\n");
    EXPECT_TRUE(run_in(f, {"ZOHEAP_OPTIONS=page=heap.html"}).exited_zero());
    const program_run again = run_in(f, {"ZOHEAP_OPTIONS=page=heap.html"});
    EXPECT_EQ(again.errors, ""); // an earlier page is replaced
}

} // namespace
} // namespace zo
