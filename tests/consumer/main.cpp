// Uses the installed library as another project would: a diagnostic heap of its own, with eight
// nodes, over a region of simulated memory that it takes from the global heap. Allocates,
// comments, releases and dumps, and checks the dumps. Exit status 0 when they are right.
#include <zoheap/machine/console.hpp>
#include <zoheap/machine/memory.hpp>
#include <zoheap/zoheap/global.hpp>
#include <zoheap/zoheap/zoheap.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t region_size = 1024;

std::string dump_of(const zo::zoheap& heap) {
    zo::machine::console_capture capture;
    heap.dump();
    return capture.text();
}

bool expect_dump(const zo::zoheap& heap, const char* when, const std::string& expected) {
    const std::string dump = dump_of(heap);
    std::printf("%s\n%s", when, dump.c_str());
    if (dump != expected) {
        std::printf("expected:\n%s", expected.c_str());
        return false;
    }
    return true;
}

} // namespace

int main() {
    // A paragraph-aligned region inside a block of the global heap, as DOS would hand it out.
    void* block = zo::global_heap.allocate(region_size + 16);
    const std::uint32_t start = (zo::machine::linear_address(block) + 15) & ~std::uint32_t{15};
    zo::zoheap_node nodes[8];
    zo::zoheap heap{};
    if (!heap.init(nodes, 8, zo::machine::far_pointer_of(start), region_size)) {
        std::printf("the heap could not be built\n");
        return 1;
    }
    void* kept = heap.allocate(100);
    heap.set_comment(kept, "kept");
    void* dropped = heap.allocate(10);
    heap.set_comment(dropped, "dropped");
    heap.release(dropped);
    // Serial 1 is the global heap's block that holds the region. The free remainder keeps the
    // comment of the block whose release merged into it.
    bool ok = expect_dump(heap, "with one block in use:",
                          "free list at 0, rover at 2\n"
                          "  1: 2a4d0 +    102     2     2   2  OK (first node)   kept\n"
                          "  2: 2a536 -    922     0     1   1  OK (last node)    dropped\n");
    heap.release(kept);
    ok = expect_dump(heap, "with every block released:",
                     "free list at 2, rover at 1\n"
                     "  1: 2a4d0 -   1024     0     1   1  OK (last node)    kept\n") &&
         ok;
    zo::global_heap.release(block);
    std::printf("%s\n", ok ? "consumer: the dumps are right" : "consumer: a dump is wrong");
    return ok ? 0 : 1;
}
