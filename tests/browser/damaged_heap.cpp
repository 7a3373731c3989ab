// A program that damages a heap of its own on purpose and writes its page through the recorder,
// for the browser test. It builds a heap over a block of the global heap, records it as blocks
// come and go, overwrites a block's size and breaks a link, recording each, then writes past the
// end of a block into its neighbour's header and releases the neighbour: the heap refuses the
// pointer, and the failure is recorded, so the page opens on it. Before each record it prints the
// heap's dump after a line "moment LABEL", and at the end "page written".
//
// With --global it damages the global heap instead, with no recorder of its own: it comments a few
// blocks, writes past the end of one into its neighbour's header and releases the neighbour,
// leaving the failure uncaught, as a program with such a bug would; run with ZOHEAP_OPTIONS
// page=PATH, the library records it and writes the page of the fault.
//
// usage: damaged_heap PAGE.html | damaged_heap --global
#include "except/error.hpp"
#include "machine/console.hpp"
#include "machine/memory.hpp"
#include "views/heap_recorder.hpp"
#include "zoheap/global.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::uint32_t region_size = 8192;
constexpr std::uint16_t node_count = 64;

zo::zoheap_node nodes[node_count];
zo::zoheap heap;

void record(zo::heap_recorder& recorder, const char* label) {
    zo::machine::console_printf("moment %s\n", label);
    heap.dump();
    recorder.record(label);
}

// Blocks of the global heap, a write past the end of the second into the third's header, the
// third released: its failure ends the program.
[[noreturn]] void damage_the_global_heap() {
    void* blocks[3];
    for (void*& b : blocks) {
        b = zo::allocate_commented(24, "victim");
    }
    const std::int16_t writer = zo::global_heap.node_of(blocks[1]);
    const zo::zoheap_node& n = zo::global_heap.nodes[writer];
    zo::machine::unchecked_store_word(zo::machine::far_pointer_of(n.start + n.size), 0x4141);
    zo::machine::console_printf("the writer is node %d\n", writer);
    zo::machine::console_flush();
    zo::release_plain(blocks[2]);
    std::abort();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::string_view(argv[1]) == "--global") {
        damage_the_global_heap();
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: damaged_heap PAGE.html | damaged_heap --global\n");
        return 2;
    }
    void* region = zo::allocate_commented(region_size + 16, "damaged region");
    const std::uint32_t start = (zo::machine::linear_address(region) + 15) & ~std::uint32_t{15};
    heap.init(nodes, node_count, zo::machine::far_pointer_of(start), region_size);
    zo::heap_recorder recorder(heap);

    const char* owners[] = {"parser", "tokens", "names"};
    void* blocks[24];
    for (int i = 0; i < 24; ++i) {
        blocks[i] = heap.allocate(static_cast<std::uint32_t>(20 + 12 * i));
        heap.set_comment(blocks[i], owners[i % 3]);
    }
    record(recorder, "filled");
    for (int i = 0; i < 24; i += 4) {
        heap.release(blocks[i]);
        blocks[i] = nullptr;
    }
    record(recorder, "every fourth released");

    // A size overwritten: the block's end no longer meets the next block's start.
    const std::int16_t sized = heap.node_of(blocks[5]);
    nodes[sized].size += 6;
    record(recorder, "a size overwritten");
    // A link broken: a node's back link names another node.
    const std::int16_t linked = heap.node_of(blocks[9]);
    nodes[linked].prev = heap.node_of(blocks[13]);
    record(recorder, "a link broken");

    // A write past the end of block 17 into the header of block 18, then block 18 released.
    const std::uint32_t end =
        nodes[heap.node_of(blocks[17])].start + nodes[heap.node_of(blocks[17])].size;
    zo::machine::unchecked_store_word(zo::machine::far_pointer_of(end), 0x4141);
    zo::machine::console_printf("moment the failure\n");
    try {
        heap.release(blocks[18]);
    } catch (const zo::error& e) {
        heap.dump();
        zo::machine::console_printf("%s\n", e.what());
        recorder.record_failure(e);
    }
    if (!recorder.write_page(argv[1])) {
        std::fprintf(stderr, "damaged_heap: %s\n", recorder.failure());
        return 1;
    }
    zo::machine::console_printf("page written\n");
    zo::machine::console_flush();
    return 0;
}
