// A heap of your own over a region it owns, with its own node table, beside the global heap; and
// the arrays, whose blocks come from the global heap.
#include <zoheap/containers/plain_vararray.hpp>
#include <zoheap/containers/vararray.hpp>
#include <zoheap/zoheap/own_heap.hpp>

#include <cstdint>
#include <cstdio>

namespace {

// An element with a constructor: a vararray constructs, copies and destroys its elements.
struct part {
    std::int16_t number = 0;
    const char* label = "";
};

} // namespace

int main() {
    // A region of 2 KiB and a table of 16 nodes, both taken from the global heap and given back
    // when the heap ends; the region starts on a paragraph, as DOS hands memory out.
    zo::own_heap parts(2048, 16, "parts region");
    void* wheel = parts.allocate(300);
    parts.set_comment(wheel, "wheel");
    void* axle = parts.allocate(120);
    parts.set_comment(axle, "axle");
    parts.release(wheel);
    std::printf("the parts heap:\n");
    parts.dump();

    // vararray: elements with constructors, in a block commented "vararray".
    zo::vararray<part> list;
    list.insert(2, -1); // two new elements at the end
    list[0] = part{7, "spoke"};
    list[1] = part{9, "hub"};
    // plain_vararray: trivially copyable records, in a plain block.
    zo::plain_vararray<std::int32_t> sizes;
    sizes.insert(1, -1);
    sizes[0] = 120;
    for (std::int16_t i = 0; i < list.count; ++i) {
        std::printf("part %d: %s\n", list[i].number, list[i].label);
    }
    std::printf("sizes: %d record, the first %ld\n", sizes.count, static_cast<long>(sizes[0]));
    try {
        std::printf("%s\n", list[2].label); // one past the end
    } catch (const zo::error& e) {
        std::printf("caught at %s(%d): %s\n", e.file, e.line, e.text());
    }

    parts.release(axle);
    return 0;
}
