// zoheap: a diagnostic heap over one contiguous region of simulated memory.
//
// Every block is described by a node in a separate, fixed-size node table (never inside the
// region); every block starts with a 2-byte header that holds its node index, followed by the user
// bytes, so the user pointer is the block's start + 2. Each allocation gets a serial number and
// may carry a use comment. Every release and every comment request proves that its pointer is the
// start of a live block of this heap before anything is changed.
//
// Addresses are 20-bit linear addresses of the simulated memory in 32-bit unsigned integers.
#pragma once

#include <cstdint>

namespace zo {

// zoheap_node: one entry of the node table, fields in the table's order.
// - `start`: linear address of the block's first byte (its header); `size`: the block's byte
//   count, the 2-byte header included.
// - `comment`: the block's use comment, null for none; stored by pointer, the text outlives the
//   block (a literal). A free block keeps the comment of the block whose release made it.
// - `serial`: 0 for a free block, otherwise the allocation serial of the block in use.
// - `next`/`prev`: in the block ring, the neighbours in address order (the last block's `next` is
//   the first block). In the spare list, `next` is the next spare node (-1 at the end) and
//   `prev` is -1, which is what marks a node as spare.
// The comment is a native pointer: it names a literal outside simulated memory.
struct zoheap_node {
    std::uint32_t start;
    std::uint32_t size;
    const char* comment;
    std::uint16_t serial;
    std::int16_t next;
    std::int16_t prev;
};

// The allocation serial shared by all heaps: 1, 2, ... 65535, 1, ..., never 0.
extern std::uint16_t alloc_serial;

// zoheap: fields in this order.
// - `nodes`: the node table, supplied by the creator; the heap never allocates or frees it.
// - `block_count`: nodes in the ring; `node_capacity`: entries of the table.
// - `spare_head`: first spare node, -1 when there is none; `rover`: where the next search begins.
// - `region_start`/`region_end`: linear addresses of the region's first byte and one past its last.
// - `split_slack`: 4; a free block exceeding a request by at most this is handed out whole.
// Invariants: every node is in the ring (prev != -1) or in the spare list; a spare node has serial
// 0; the ring's blocks tile the region in address order without gap or overlap; a block in use has
// a nonzero serial and its node index in its header; after every release no free block has a free
// address neighbour.
class zoheap {
  public:
    zoheap_node* nodes;
    std::uint16_t block_count;
    std::uint16_t node_capacity;
    std::int16_t spare_head;
    std::int16_t rover;
    std::uint32_t region_start;
    std::uint32_t region_end;
    std::int16_t split_slack;

    // Builds the heap over `size` bytes at `base` (inside simulated memory) with `capacity` nodes.
    // Refuses (answers false, heap untouched) a table of fewer than 2 nodes or of more than 32767
    // (node indices are signed 16-bit, -1 the end mark), a region smaller than a block header or
    // one that does not lie inside simulated memory.
    [[nodiscard]] bool init(zoheap_node* table, std::uint16_t capacity, void* base,
                            std::uint32_t size);

    void* allocate(std::uint32_t n);
    void release(void* p);
    void set_comment(void* p, const char* text);
    std::int16_t node_of(const void* p) const;

    // Verification and dump: pure readers of the fields above.
    const char* check_node(std::int32_t k, std::uint32_t start, std::uint32_t end) const noexcept;
    void dump() const;
    // Whole-heap check for tests and debug use: answers null when every ring node's verdict is an
    // OK verdict, the ring tiles the region from region_start to region_end in block_count steps
    // and every other node is spare, with serial 0; otherwise a text naming the first problem.
    const char* check_heap() const noexcept;

  private:
    std::int16_t validate(const void* p, std::int16_t bad_index_line,
                          std::int16_t free_block_line) const;
    std::int16_t find_fit(std::uint32_t bytes);
    std::int16_t split(std::int16_t k, std::uint32_t bytes);
    void retire_node(std::int16_t q);
    void* hand_out(std::int16_t m);
};

} // namespace zo
