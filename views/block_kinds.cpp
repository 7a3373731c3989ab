#include "views/block_kinds.hpp"

namespace zo {

// A slot names a test block while the heap takes it as the pointer of a block in use; a slot left
// naming a released block (after the final release, or at an error) names none.
void test_block_marks::mark(const zoheap& heap) {
    marks_.assign(heap.node_capacity, false);
    for (void* block : test_blocks_) {
        const std::int16_t k = block != nullptr ? heap.live_node(block) : zoheap::bad_pointer;
        if (k >= 0) {
            marks_[static_cast<std::size_t>(k)] = true;
        }
    }
}

} // namespace zo
