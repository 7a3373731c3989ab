// Bytes -> a sequence of operations on a small zoheap with its checks as you go on for every
// operation: allocate, release, set a comment, release foreign, middle and released pointers,
// damage a block header. After every step each ring node's verdict is an OK verdict and the ring
// tiles the region; a rejected pointer changes nothing and its facts name its address; a damaged
// header is found by the check of the next operation, naming its node; after releasing
// everything the ring is one free block.
#include "except/error_classes.hpp"
#include "fuzz/fuzz_support.hpp"
#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/global.hpp"
#include "zoheap/heap_errors.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using zo::fuzz::byte_reader;
using zo::fuzz::require;

constexpr std::uint32_t region_size = 4096;
constexpr std::uint16_t node_count = 24;

bool same_shape(const zo::zoheap& a, const zo::zoheap& b, const zo::zoheap_node* nodes_before) {
    return a.rover == b.rover && a.block_count == b.block_count && a.spare_head == b.spare_head &&
           std::memcmp(nodes_before, b.nodes, sizeof(zo::zoheap_node) * node_count) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static void* region = zo::global_heap.allocate(region_size + 16);
    const std::uint32_t base = (zo::machine::linear_address(region) + 15) & ~std::uint32_t{15};
    zo::zoheap_node nodes[node_count];
    zo::zoheap h{};
    require(h.init(nodes, node_count, zo::machine::far_pointer_of(base), region_size));
    h.check_every(1);

    std::vector<void*> live;
    std::vector<void*> released;
    byte_reader in{data, size};
    while (in.size > 0) {
        const std::uint8_t op = in.next();
        const std::size_t pick = live.empty() ? 0 : in.next() % live.size();
        const zo::zoheap before = h;
        zo::zoheap_node nodes_before[node_count];
        std::memcpy(nodes_before, nodes, sizeof nodes);
        switch (op % 6) {
        case 0:
            try {
                live.push_back(h.allocate(in.next() * 4u + in.next() % 4));
            } catch (const zo::error&) {
            }
            break;
        case 1:
            if (!live.empty()) {
                h.release(live[pick]);
                released.push_back(live[pick]);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
            }
            break;
        case 2:
            if (!live.empty()) {
                h.set_comment(live[pick], "fuzz");
            }
            break;
        case 3: { // a pointer that is no live block's: middle, foreign, released, anywhere
            std::uint32_t a = (std::uint32_t{in.next()} << 12) | (std::uint32_t{in.next()} << 4) |
                              (in.next() % 16);
            if (!live.empty() && op & 0x80) {
                a = zo::machine::linear_address(live[pick]) + 1 + in.next() % 9;
            }
            if (!released.empty() && op & 0x40) {
                a = zo::machine::linear_address(released[in.next() % released.size()]);
            }
            void* p = zo::machine::far_pointer_of(a % zo::machine::memory_size);
            bool is_live = false;
            for (void* q : live) {
                is_live = is_live || q == p;
            }
            if (!is_live) {
                try {
                    (op & 0x20) ? h.release(p) : h.set_comment(p, "bad");
                    std::abort();
                } catch (const zo::memory_failure& e) {
                    require(e.facts() != nullptr &&
                            e.facts()->address == a % zo::machine::memory_size);
                }
                require(same_shape(before, h, nodes_before));
            }
            break;
        }
        case 4: { // damage the header of a live block: it must be refused from now on
            if (!live.empty()) {
                const auto damage = static_cast<std::uint16_t>(in.next() | (in.next() << 8));
                char* const header = static_cast<char*>(live[pick]) - zo::zoheap::header_size;
                const std::uint16_t current = h.header_of(live[pick]);
                if (damage != current) {
                    zo::machine::unchecked_store_word(header, damage);
                    try {
                        h.release(live[pick]);
                        std::abort();
                    } catch (const zo::heap_check_failure& e) {
                        require(e.node == static_cast<std::int32_t>(current));
                    }
                    require(same_shape(before, h, nodes_before));
                    zo::machine::unchecked_store_word(header, current);
                }
            }
            break;
        }
        case 5: {
            int ignored = 0;
            try {
                h.release(&ignored);
                std::abort();
            } catch (const zo::memory_failure&) {
            }
            break;
        }
        }
        require(h.check_heap() == nullptr);
    }
    for (void* p : live) {
        h.release(p);
    }
    require(h.block_count == 1 && h.check_heap() == nullptr);
    return 0;
}
