// Bytes -> guards on a small zoheap (a fence of 0-16, fill, a quarantine of 0-39 and checks as you
// go on or off) and a sequence of operations: allocate, release, set a comment, and planted bugs.
// A sound operation never raises a guard's or a check's failure, and after every step the whole
// heap is sound. A planted overrun into a block's fence is always raised by its release (by the
// check before it with checks on) and changes nothing; a byte written into a free block's fill is
// always found by the whole-heap check, and in the oldest block the quarantine holds, by the
// release that would let it go, which changes nothing; a second release of a block held in the
// quarantine is always BadPtr2. After releasing everything and the quarantine, the ring is one
// free block.
#include "except/error_classes.hpp"
#include "fuzz/fuzz_support.hpp"
#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/global.hpp"
#include "zoheap/guards.hpp"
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

struct fuzzed_heap {
    zo::zoheap_node nodes[node_count];
    zo::zoheap h{};
    std::vector<void*> live;
    std::vector<void*> released;

    bool same_table(const zo::zoheap_node* before) const {
        return std::memcmp(before, nodes, sizeof nodes) == 0;
    }
    std::uint8_t* user(void* p) const { return static_cast<std::uint8_t*>(p); }

    void allocate(std::uint32_t n) {
        try {
            live.push_back(h.allocate(n));
        } catch (const zo::memory_error&) {
        } catch (const zo::memory_failure& e) {
            require(e.code == zo::EmptyList);
        }
    }
    void release(std::size_t pick) {
        h.release(live[pick]);
        released.push_back(live[pick]);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
    }

    // A byte other than the pattern at one of the block's fence bytes: its release must raise
    // and change nothing; the byte then goes back.
    void overrun(std::size_t pick, std::uint8_t where, std::uint8_t byte) {
        void* p = live[pick];
        const zo::zoheap_node& n = nodes[h.node_of(p)];
        if (n.guard == 0) {
            return;
        }
        std::uint8_t* at = user(p) + (n.size - zo::zoheap::header_size - n.guard) + where % n.guard;
        const std::uint8_t wrong = byte == zo::zoheap::fence_byte ? 0 : byte;
        zo::machine::unchecked_fill(at, 1, wrong);
        zo::zoheap_node before[node_count];
        std::memcpy(before, nodes, sizeof nodes);
        bool raised = false;
        try {
            h.release(p);
        } catch (const zo::heap_guard_failure& e) {
            raised = h.check_interval == 0 && e.breach.kind == zo::breach_kind::fence;
        } catch (const zo::heap_check_failure& e) {
            raised = h.check_interval != 0 && e.breach.kind == zo::breach_kind::fence;
        }
        require(raised && same_table(before));
        zo::machine::unchecked_fill(at, 1, zo::zoheap::fence_byte);
    }

    // A byte other than the fill in a free block past its header: the whole-heap check finds it.
    void write_after_free(std::uint8_t which, std::uint16_t where, std::uint8_t byte) {
        if (!h.guards.fill) {
            return;
        }
        std::int32_t k = -1;
        for (std::int32_t i = 0, seen = 0; i < node_count && k == -1; ++i) {
            const bool free_block = nodes[i].prev != -1 && nodes[i].serial == 0 &&
                                    nodes[i].size > zo::zoheap::header_size;
            if (free_block && seen++ == which % node_count) {
                k = i;
            }
        }
        if (k == -1) {
            return;
        }
        const zo::zoheap_node& n = nodes[k];
        auto* at = reinterpret_cast<std::uint8_t*>(zo::machine::far_pointer_of(
            n.start + zo::zoheap::header_size + where % (n.size - zo::zoheap::header_size)));
        const std::uint8_t old = zo::machine::unchecked_load_byte(at);
        zo::machine::unchecked_fill(at, 1, byte == zo::zoheap::fill_byte ? 0 : byte);
        const zo::heap_verdict v = h.verify();
        require(v.node == k && v.verdict != nullptr &&
                zo::breach_of_verdict(h, v).kind == zo::breach_kind::fill);
        zo::machine::unchecked_fill(at, 1, old);
    }

    // A byte other than the fill in the oldest held block, when the next release lets it go: that
    // release raises the fill's failure (the check's before it, with checks on) and changes
    // nothing; the byte then goes back.
    void write_into_leaving(std::size_t pick, std::uint16_t where, std::uint8_t byte) {
        const std::int16_t k = h.held_oldest;
        if (!h.guards.fill || live.empty() || k == -1 || h.held_count < h.guards.quarantine ||
            nodes[k].size <= zo::zoheap::header_size) {
            return;
        }
        auto* at = reinterpret_cast<std::uint8_t*>(
            zo::machine::far_pointer_of(nodes[k].start + zo::zoheap::header_size +
                                        where % (nodes[k].size - zo::zoheap::header_size)));
        zo::machine::unchecked_fill(at, 1, byte == zo::zoheap::fill_byte ? 0 : byte);
        zo::zoheap_node before[node_count];
        std::memcpy(before, nodes, sizeof nodes);
        bool raised = false;
        try {
            h.release(live[pick]);
        } catch (const zo::heap_guard_failure& e) {
            raised = e.breach.kind == zo::breach_kind::fill && e.breach.block.node == k;
        } catch (const zo::heap_check_failure& e) {
            raised = h.check_interval != 0 && e.breach.kind == zo::breach_kind::fill;
        }
        require(raised && same_table(before));
        zo::machine::unchecked_fill(at, 1, zo::zoheap::fill_byte);
    }

    // A released pointer again: while its block is held, always BadPtr2, and nothing changes.
    void release_again(std::size_t pick) {
        void* p = released[pick];
        const std::uint16_t k = h.header_of(p);
        const bool is_held =
            k < node_count && nodes[k].prev != -1 &&
            nodes[k].start + zo::zoheap::header_size == zo::machine::linear_address(p) &&
            zo::held(nodes[k]);
        if (!is_held) {
            return;
        }
        zo::zoheap_node before[node_count];
        std::memcpy(before, nodes, sizeof nodes);
        bool refused = false;
        try {
            h.release(p);
        } catch (const zo::memory_failure& e) {
            refused = e.code == zo::BadPtr2;
        }
        require(refused && same_table(before));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static void* region = zo::global_heap.allocate(region_size + 16);
    const std::uint32_t base = (zo::machine::linear_address(region) + 15) & ~std::uint32_t{15};
    fuzzed_heap f;
    require(f.h.init(f.nodes, node_count, zo::machine::far_pointer_of(base), region_size));
    byte_reader in{data, size};
    const std::uint8_t setting = in.next();
    require(f.h.set_guards({static_cast<std::uint8_t>(in.next() % 17), (setting & 1) != 0,
                            static_cast<std::uint16_t>(in.next() % 40)}));
    f.h.check_every((setting & 2) != 0 ? 1 : 0);

    while (in.size > 0) {
        const std::uint8_t op = in.next();
        const std::size_t pick = f.live.empty() ? 0 : in.next() % f.live.size();
        switch (op % 6) {
        case 0:
        case 1:
            f.allocate(in.next() * 2u + in.next() % 4);
            break;
        case 2:
            if (!f.live.empty()) {
                f.release(pick);
            }
            break;
        case 3:
            if (!f.live.empty()) {
                f.h.set_comment(f.live[pick], "fuzz");
            }
            break;
        case 4:
            if (!f.live.empty()) {
                f.overrun(pick, in.next(), in.next());
            }
            break;
        case 5:
            if ((op & 0x80) != 0 && !f.released.empty()) {
                f.release_again(in.next() % f.released.size());
            } else if ((op & 0x40) != 0) {
                f.write_into_leaving(pick, static_cast<std::uint16_t>(in.next() << 4), in.next());
            } else {
                f.write_after_free(in.next(), static_cast<std::uint16_t>(in.next() << 4),
                                   in.next());
            }
            break;
        }
        require(f.h.check_heap() == nullptr);
    }
    for (void* p : f.live) {
        f.h.release(p);
    }
    require(f.h.set_guards({}));
    require(f.h.block_count == 1 && f.h.check_heap() == nullptr &&
            (f.h.watched & zo::zoheap::watch_guards) == 0);
    return 0;
}
