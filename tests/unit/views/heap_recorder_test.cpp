// The recorder of any heap: the moments a program names, a failure with what it points at, and
// the page and the map written through a temporary file, or the reason they were not.
#include "support/heap_fixture.hpp"
#include "support/program_runner.hpp"
#include "support/raised.hpp"

#include "except/error_classes.hpp"
#include "machine/memory.hpp"
#include "views/heap_recorder.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zo {
namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ViewsHeapRecorderTest, TheMomentsAreNamedByTheirLabelsAndTheFailureComesLast) {
    testing::private_heap p(4096, 32);
    heap_recorder recorder(p.heap);
    void* a = p.heap.allocate(40);
    p.heap.set_comment(a, "tree");
    recorder.record("one block");
    void* b = p.heap.allocate(60);
    recorder.record("two blocks");
    // A write past a's end into b's header, then b released: refused, with the block below.
    p.heap.check_every(0);
    const std::uint32_t header = machine::linear_address(b) - zoheap::header_size;
    machine::unchecked_store_word(machine::far_pointer_of(header), 0x4242);
    const memory_failure failure = testing::raised<memory_failure>([&] { p.heap.release(b); });
    recorder.record_failure(failure);
    EXPECT_EQ(recorder.moments(), 3u);

    heap_page page = recorder.page();
    const std::vector<const page_dump*> kept = page.kept_dumps();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]->label, "one block");
    EXPECT_EQ(kept[1]->label, "two blocks");
    EXPECT_EQ(kept[2]->moment, dump_moment::error);
    EXPECT_EQ(kept[2]->label, "memory failure: BadPtr1");
    ASSERT_TRUE(page.error_report().has_value());
    EXPECT_EQ(page.error_report()->report, failure.what());
    EXPECT_EQ(page.error_report()->dump, 2u);
    const std::vector<page_fact>& facts = page.error_report()->facts;
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_STREQ(facts[0].role, "below");
    EXPECT_EQ(facts[0].block->node, p.heap.node_of(a));
    EXPECT_STREQ(facts[1].role, "here");
    EXPECT_STREQ(facts[2].role, "pointer");
    EXPECT_EQ(facts[2].address, machine::linear_address(b));
    EXPECT_EQ(facts[2].header, 0x4242);
    // The page colours by comment, as a program's page without test blocks does.
    EXPECT_NE(page.data().find(R"("colouring":"comments")"), std::string::npos);
}

TEST(ViewsHeapRecorderTest, ThePageAndTheMapAreWrittenWholeOrNotAtAll) {
    testing::temp_folder folder;
    heap_recorder& recorder = global_recorder();
    recorder.record("as the tests found it");
    const std::filesystem::path page = folder.path() / "page.html";
    const std::filesystem::path map = folder.path() / "map.svg";
    ASSERT_TRUE(recorder.write_page(page.c_str())) << recorder.failure();
    ASSERT_TRUE(recorder.write_map(map.c_str())) << recorder.failure();
    const std::string html = contents(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(html.find(R"("label":"as the tests found it")"), std::string::npos);
    EXPECT_EQ(contents(map).rfind("<?xml", 0), 0u);
    const std::filesystem::path missing = folder.path() / "no" / "page.html";
    EXPECT_FALSE(recorder.write_page(missing.c_str()));
    EXPECT_STREQ(recorder.failure(), "No such file or directory");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

} // namespace
} // namespace zo
