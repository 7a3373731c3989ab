// Uses the installed library as another project would: a diagnostic heap of its own, with eight
// nodes, over a region of simulated memory that it takes from the global heap. Allocates,
// comments, releases and dumps, and checks the dumps; and, given ZO_PACKAGE_VERSION (the version
// its build found the package under), that the version header says the same. Exit status 0 when
// all is right.
#include <zoheap/heap.hpp>
#include <zoheap/machine/console.hpp>
#include <zoheap/machine/memory.hpp>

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

// The version header's parts and its text agree, and name the version the package was found
// under.
bool expect_version() {
    const std::string parts = std::to_string(ZOHEAP_VERSION_MAJOR) + "." +
                              std::to_string(ZOHEAP_VERSION_MINOR) + "." +
                              std::to_string(ZOHEAP_VERSION_PATCH);
    std::printf("version %s\n", ZOHEAP_VERSION_STRING);
#ifdef ZO_PACKAGE_VERSION
    if (parts != ZOHEAP_VERSION_STRING || parts != ZO_PACKAGE_VERSION) {
        std::printf("expected version %s\n", ZO_PACKAGE_VERSION);
        return false;
    }
#endif
    return parts == ZOHEAP_VERSION_STRING;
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

// A static object of the program that allocates as it is built: the global heap is built before
// any dynamic initialiser of the program runs, the library linked statically or shared.
struct early_block {
    void* block = zo::allocate_commented(8, "early");
} early;

} // namespace

int main() {
    if (zo::global_heap.live_node(early.block) < 0) {
        std::printf("the block of a static initialiser is no block of the global heap\n");
        return 1;
    }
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
    // Serials 1 and 2 are the global heap's blocks: the early one and the one that holds the
    // region. The free remainder keeps the comment of the block whose release merged into it.
    bool ok = expect_dump(heap, "with one block in use:",
                          "free list at 0, rover at 2\n"
                          "  1: 2a4d0 +    102     3     2   2  OK (first node)   kept\n"
                          "  2: 2a536 -    922     0     1   1  OK (last node)    dropped\n");
    heap.release(kept);
    ok = expect_dump(heap, "with every block released:",
                     "free list at 2, rover at 1\n"
                     "  1: 2a4d0 -   1024     0     1   1  OK (last node)    kept\n") &&
         ok;
    zo::global_heap.release(block);
    zo::release_plain(early.block);
    ok = expect_version() && ok;
    std::printf("%s\n", ok ? "consumer: all is right" : "consumer: a dump or the version is wrong");
    return ok ? 0 : 1;
}
