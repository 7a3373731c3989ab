// What a block of the heap is, as the views of a run colour it: free, one of the stress test's
// blocks in use, or one of the program's own blocks in use (the console's buffer, the language
// file, the arrays). The heap is only read, never through a step that can throw: the views also
// look at the snapshot of a heap at the point of an error.
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace zo {

// `undescribed` is a stretch of the region that a ring which breaks off (a damaged heap) leaves
// unknown.
enum class block_kind : std::uint8_t { free_block, test_block, own_block, undescribed };

// test_block_marks: fields in this order.
// - `test_blocks_`: the table whose blocks in use are the test's; every other block in use is the
//   program's own.
// - `marks_`: one flag per node of the heap last marked: the node holds a test block in use.
class test_block_marks {
  public:
    explicit test_block_marks(std::span<void* const> test_blocks) : test_blocks_(test_blocks) {}

    // Marks the nodes of `heap` that the table's slots name; the kinds below are then `heap`'s.
    void mark(const zoheap& heap);
    // The kind of ring node k (0 <= k < node_capacity).
    block_kind kind_of(const zoheap& heap, std::int32_t k) const noexcept {
        return heap.nodes[k].serial == 0             ? block_kind::free_block
               : marks_[static_cast<std::size_t>(k)] ? block_kind::test_block
                                                     : block_kind::own_block;
    }

  private:
    std::span<void* const> test_blocks_;
    std::vector<bool> marks_;
};

} // namespace zo
