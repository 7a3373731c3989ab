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

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/assertion.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

namespace zo {

// The heap's addresses, as the machine defines them for simulated memory.
using machine::far_pointer_of;
using machine::linear_address;

class branchless_choice;
class block_ring;
struct heap_observer;

// heap_verdict: the first broken invariant a whole-heap check found. `verdict` is null when the
// heap is sound, else a fixed text ("pointer error", "header does not hold its node", ...);
// `node` is the node it is about, -1 when it is about the ring or the spare list as a whole.
struct heap_verdict {
    std::int32_t node;
    const char* verdict;
};

// heap_guards: what a heap lays around its blocks to find a program's memory bug (set_guards); all
// off by default. The guarded operations are zoheap/guards.cpp's, their checks guard_checks.cpp's.
// - `fence`: N bytes of the fence pattern (zoheap::fence_byte) laid after each request, 0 (none)
//   to zoheap::most_fence: a request of n bytes takes a block of (n + N + 3) with bit 0 cleared,
//   and every byte past the request (the padding byte of an odd request and the extra bytes of a
//   block handed out whole among them) is fence. Checked at the block's release, at set_comment
//   and by every whole-heap check.
// - `fill`: every free block's bytes but its header hold the fill pattern (zoheap::fill_byte) and
//   its header holds its node. Checked when the block or a piece of it is handed out again, when a
//   held block leaves the quarantine and by every whole-heap check.
// - `quarantine`: a released block is held back from reuse until this many later releases, 0
//   (none) to zoheap::most_quarantined (the largest table's nodes), so that a stale pointer still
//   meets a released block. It takes no storage of its own: the held nodes are linked, oldest
//   first, through their guard words, so it holds at most the nodes the table has.
// No member has an initializer of its own (`heap_guards{}` is all off): a zoheap that holds one
// stays trivially constructible, so the global heap, built by the start-up step before the
// program's initialisers run, is not initialised again after it.
struct heap_guards {
    std::uint8_t fence;
    bool fill;
    std::uint16_t quarantine;
};

// zoheap_node: one entry of the node table, fields in the table's order.
// - `start`: linear address of the block's first byte (its header); `size`: the block's byte
//   count, the 2-byte header included.
// - `comment`: the block's use comment, null for none; stored by pointer, the text outlives the
//   block (a literal). A free block keeps the comment of the block whose release made it.
// - `serial`: 0 for a free block, otherwise the allocation serial of the block in use.
// - `next`/`prev`: in the block ring, the neighbours in address order (the last block's `next` is
//   the first block). In the spare list, `next` is the next spare node (-1 at the end) and
//   `prev` is -1, which is what marks a node as spare.
// - `guard`: what the guards keep of the block, in the padding the fields above leave; 0 in a
//   heap that never had a guard, and in every spare node. For a block in use, the bytes after its
//   request that hold the fence, 0 for none (a block allocated without a fence). For a free block,
//   0, or, while it is held in the quarantine, `held_mark` with the next younger held node in the
//   low 15 bits (`held_end` for none).
// The comment is a native pointer: it names a literal outside simulated memory.
struct zoheap_node {
    std::uint32_t start;
    std::uint32_t size;
    const char* comment;
    std::uint16_t serial;
    std::int16_t next;
    std::int16_t prev;
    std::uint16_t guard;
};
static_assert(sizeof(zoheap_node) == 16 + sizeof(const char*) && alignof(zoheap_node) >= 4);

// The allocation serial shared by all heaps: 1, 2, ... 65535, 1, ..., never 0.
extern std::uint16_t alloc_serial;

// zoheap: fields in this order.
// - `nodes`: the node table, supplied by the creator; the heap never allocates or frees it.
// - `block_count`: nodes in the ring; `node_capacity`: entries of the table.
// - `spare_head`: first spare node, -1 when there is none; `rover`: where the next search begins.
// - `region_start`/`region_end`: linear addresses of the region's first byte and one past its last.
// - `split_slack`: 4; a free block exceeding a request by at most this is handed out whole.
// - `lowest_spare`: the fewest spare nodes there have been since `init`, for the statistics; a
//   split that takes a spare node lowers it, nothing raises it.
// - `check_interval`: checks as you go, every this many operations; 0 (the default) is off.
//   `operations`: the operations counted since `check_every` switched them on.
// - `watched`: 0 while neither checks nor guards are on and nothing observes the heap, the one
//   word every operation tests; else `watch_checks`, `watch_guards` and `watch_observer` tell
//   which take the operations out of line.
// - `observer`: told of the operations while `watch_observer` is set (observe, a higher layer's
//   recorder); `observed`: the operations counted since it was given.
// - `guards`: the guards set (set_guards). `held_oldest`, `held_newest`: the quarantine's first
//   and last held nodes, -1 when it is empty; `held_count` the nodes it holds, linked from the
//   oldest through their `guard` words.
// Invariants: every node is in the ring (prev != -1) or in the spare list; a spare node has serial
// 0; the ring's blocks tile the region in address order without gap or overlap; a block in use has
// a nonzero serial and its node index in its header; after every release no free block has a free
// address neighbour, except where one of them is held in the quarantine; a spare node and a free
// block not held have guard word 0; `lowest_spare` is at most the spare count, node_capacity -
// block_count.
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
    std::uint16_t lowest_spare;
    std::uint32_t check_interval;
    std::uint64_t operations;
    std::uint8_t watched;
    heap_guards guards;
    std::int16_t held_oldest;
    std::int16_t held_newest;
    std::uint16_t held_count;
    const heap_observer* observer;
    std::uint64_t observed;

    static constexpr std::uint32_t header_size = 2; // the block header: the node index
    static constexpr std::int16_t bad_pointer = -1; // live_node's answers for a rejected pointer
    static constexpr std::int16_t free_block = -2;
    // The whole-heap check's verdict for a block in use whose header does not hold its node index.
    static constexpr char header_verdict[] = "header does not hold its node";
    static constexpr std::uint8_t most_fence = 16;           // heap_guards::fence at most
    static constexpr std::uint16_t most_quarantined = 32767; // heap_guards::quarantine at most
    static constexpr std::uint8_t fence_byte = 0xF7;         // the fence's pattern
    static constexpr std::uint8_t fill_byte = 0xF5;          // the pattern of free blocks
    static constexpr std::uint16_t held_mark = 0x8000;       // a node's guard word, when held
    static constexpr std::uint16_t held_end = 0x7FFF;        // the link of the youngest held node
    static constexpr std::uint8_t watch_checks = 1;          // `watched`: checks as you go
    static constexpr std::uint8_t watch_guards = 2;          // `watched`: the guarded path
    static constexpr std::uint8_t watch_observer = 4;        // `watched`: an observer is told

    // Builds the heap over `size` bytes at `base` (inside simulated memory) with `capacity` nodes.
    // Refuses (answers false, heap untouched) a table of fewer than 2 nodes or of more than 32767
    // (node indices are signed 16-bit, -1 the end mark), a region smaller than a block header or
    // one that does not lie inside simulated memory. The answer may go unread where the
    // arguments are known to be sound.
    bool init(zoheap_node* table, std::uint16_t capacity, void* base, std::uint32_t size);

    // The operations. allocate, release and set_comment count as operations for the checks as
    // you go; node_of does not. A refused pointer raises memory_failure BadPtr1 or BadPtr2 that
    // carries what the heap found at it (`memory_failure::facts`).
    void* allocate(std::uint32_t n);
    void release(void* p);
    void set_comment(void* p, const char* text);
    std::int16_t node_of(const void* p) const;

    // Checks as you go: from this call on, every n-th operation (the n-th, 2n-th, ... counted
    // from here) first verifies the whole heap with `verify` and, at the first broken invariant,
    // raises heap_check_failure (zoheap/heap_errors.hpp) naming the operation's number, the node
    // and the verdict, before the operation changes anything. n = 0 switches them off, the
    // default; off, and with no guard, an operation pays one test of `watched`.
    void check_every(std::uint32_t n) noexcept;

    // Guards (heap_guards) from this call on; answers false, the heap unchanged, for a fence
    // above most_fence or a quarantine above most_quarantined. A guard covers the blocks
    // allocated and released after the call: a block in use keeps the fence it was given (or
    // none) and is checked by it. Fill switched on fills every free block there is (none holds
    // user data) and writes its node into its header; switched off, no fill is checked any more.
    // A quarantine made smaller lets its oldest blocks go at once. An allocation that finds no
    // free block or no spare node lets held blocks go, oldest first, until it can be served, and
    // raises memory_error or EmptyList only with the quarantine empty. The operations take the
    // guarded path from a call that sets a guard, or finds a block in use with a fence or a block
    // held, up to a call that finds none of these.
    bool set_guards(heap_guards chosen);

    // From this call on, `o` (which must outlive its use, or be replaced first) is told of every
    // o->every-th operation and of each failure an operation raises (zoheap/heap_observer.hpp);
    // null: nothing is. Off, an operation pays the one test of `watched`.
    void observe(const heap_observer* o) noexcept;

    // Readers of the heap for its dump, its views, fuzzers and tests: pure, they never throw,
    // allocate or change anything, and no memory checker counts their reads of headers.
    //
    // The node index in the header of the block that starts at linear address `start`, and in
    // the header in front of the user pointer p; either must lie inside simulated memory.
    std::uint16_t header_at(std::uint32_t start) const noexcept;
    std::uint16_t header_of(const void* p) const noexcept;
    // The node whose block in use p is the user pointer of; for any other pointer, `bad_pointer`
    // or `free_block`. Any pointer may be asked about (see the definition below).
    std::int16_t live_node(const void* p) const noexcept;
    // The ring node whose block starts the region, -1 when none does (a damaged table).
    std::int32_t first_block() const noexcept;
    // The ring in address order from `first_block` (`for (std::int16_t k : heap.ring())`).
    block_ring ring() const noexcept;

    // Verification and dump.
    const char* check_node(std::int32_t k, std::uint32_t start, std::uint32_t end) const noexcept;
    // Whether a verdict of check_node is one of its OK verdicts.
    static bool is_ok(const char* verdict) noexcept;
    void dump() const;
    // The whole-heap check, for the checks as you go, tests and debug use, in this order: every
    // ring node's verdict is an OK verdict and the header of each block in use holds its node
    // index (node by node, in table order); every other node is spare; the ring tiles the region
    // from region_start to region_end in block_count steps with no two free neighbours (but for
    // a block held in the quarantine); the spare list holds every spare node, each with serial
    // 0; the guards' checks (check_guards, zoheap/guards.hpp). Answers the first broken one. A
    // sound heap is proved sound in one pass over the table (zoheap/verify.cpp); only a heap that
    // pass cannot prove sound is checked step by step in this order.
    heap_verdict verify() const noexcept;
    // verify's verdict alone: null for a sound heap.
    const char* check_heap() const noexcept;

    // Steps of allocate. find_fit: next fit from the rover for a block of `bytes` (header
    // included), which becomes the rover; raises memory_error when none fits. split: carves
    // `bytes` from the low end of free block k for a spare node, which it answers, linked in
    // before k; raises memory_failure EmptyList when no node is spare.
    std::int16_t find_fit(std::uint32_t bytes);
    std::int16_t split(std::int16_t k, std::uint32_t bytes);

  private:
    static constexpr std::uint32_t largest_request = 0xFFFFFFFCu; // above it the size wraps

    // The raise sites, out of line and cold (zoheap/heap_errors.cpp): the checks around them
    // stay small, and what a refused pointer hit is gathered there, never on the hot path.
    [[noreturn, gnu::cold, gnu::noinline]] static void raise_no_fit(std::uint32_t bytes);
    [[noreturn, gnu::cold, gnu::noinline]] void raise_empty_list() const;
    [[noreturn, gnu::cold, gnu::noinline]] void reject_release(const void* p,
                                                               std::int16_t verdict) const;
    [[noreturn, gnu::cold, gnu::noinline]] void reject_comment(const void* p,
                                                               std::int16_t verdict) const;
    // Counts an operation while checks are on and runs the check that is due (zoheap.cpp).
    void checked_operation();
    // The operations while `watched` is set, out of line (zoheap/guards.cpp): each runs the check
    // that is due, then the guarded operation, or the plain one when only the checks are on.
    [[gnu::noinline]] void* watched_allocate(std::uint32_t n);
    // The operations while an observer is told of them (zoheap/heap_observer.cpp): each counts
    // itself, then runs as it would without the observer, telling it of a failure it raises.
    void* observed_allocate(std::uint32_t n);
    void observed_release(void* p);
    void observed_set_comment(void* p, const char* text);
    [[gnu::noinline]] void watched_release(void* p);
    [[gnu::noinline]] void watched_set_comment(void* p, const char* text);
    // The plain operations, as a heap without checks or guards runs them.
    void* plain_allocate(std::uint32_t n);
    void plain_release(void* p);
    bool fits(std::int16_t k, std::uint32_t bytes) const noexcept;
    struct release_state;
    bool merging(const release_state& r) const noexcept;
    template <bool guarded> static bool mergeable(const zoheap_node& q) noexcept;
    template <bool guarded> void merge_backwards(release_state& r);
    template <bool guarded> void merge_forwards(release_state& r);
    void retire_node(std::int16_t q, const branchless_choice& retire, release_state& r) noexcept;
    // The guarded operations and their steps (zoheap/guards.cpp).
    void* guarded_allocate(std::uint32_t n);
    void guarded_release(void* p);
    void guarded_set_comment(void* p, const char* text);
    std::int16_t guarded_fit(std::uint32_t bytes);
    std::int16_t unheld_fit(std::uint32_t bytes) const noexcept;
    void hold(std::int16_t k) noexcept;
    void check_leaving_fill(bool at_release) const;
    std::int16_t let_oldest_go() noexcept;
    void settle(std::int16_t k) noexcept;
    void fill_free_blocks() noexcept;
    bool needs_guarded_path() const noexcept;
    [[noreturn, gnu::cold, gnu::noinline]] void raise_fence_changed(std::int16_t k,
                                                                    bool at_release) const;
    [[noreturn, gnu::cold, gnu::noinline]] void raise_fill_changed(std::int16_t k,
                                                                   std::uint32_t end) const;
    [[noreturn, gnu::cold, gnu::noinline]] void raise_held_written(std::int16_t k,
                                                                   bool at_release) const;
};

static_assert(std::is_trivially_default_constructible_v<zoheap>);

// The hot paths, inline so that a caller's replacement runs without calls. Every raise is out of
// line and cold (heap_errors.cpp), and so is the search past the rover's block; with checks or
// guards on, each operation goes out of line at its first test.

// The allocation serial after the current one: 1 follows 65535, never 0.
[[gnu::always_inline]] inline std::uint16_t next_alloc_serial() noexcept {
    const auto s = static_cast<std::uint16_t>(alloc_serial + 1);
    alloc_serial = static_cast<std::uint16_t>(s + (s == 0));
    return alloc_serial;
}

[[gnu::always_inline]] inline std::uint16_t zoheap::header_at(std::uint32_t start) const noexcept {
    return machine::unchecked_load_word(machine::far_pointer_of(start));
}

[[gnu::always_inline]] inline std::uint16_t zoheap::header_of(const void* p) const noexcept {
    return machine::unchecked_load_word(static_cast<const unsigned char*>(p) - header_size);
}

// The node whose block p is the user pointer of; for a pointer that fails a check,
// `bad_pointer` (-1) or `free_block` (-2). Checked in this order, bounds first:
//  1. The header (p - 2) lies, even, inside the region; only then is it read. Its offset into the
//     region is computed on native addresses without wrapping into range: a pointer outside
//     simulated memory, below the region or past it gives an offset that fails the one test.
//  2. The index it holds is below the capacity and names a node that starts at the header;
//     otherwise it is a bad pointer.
//  3. That node's block is in use (serial not 0); otherwise it is a free block. A spare node
//     always has serial 0 (a retired node keeps its start and the serial 0 of the free block it
//     was), so a pointer whose node was retired by a merge is a free block's, never used further.
[[gnu::always_inline]] inline std::int16_t zoheap::live_node(const void* p) const noexcept {
    const std::uintptr_t region =
        reinterpret_cast<std::uintptr_t>(machine::far_pointer_of(region_start)) + header_size;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) - region;
    if ((offset % 2 != 0) | (offset > std::uintptr_t{region_end - region_start} - header_size))
        [[unlikely]] {
        return bad_pointer;
    }
    const std::uint16_t k = header_of(p);
    if (k >= node_capacity) [[unlikely]] {
        return bad_pointer;
    }
    const zoheap_node& n = nodes[k];
    const bool starts_here = n.start == region_start + static_cast<std::uint32_t>(offset);
    if (!starts_here | (n.serial == 0)) [[unlikely]] {
        return starts_here ? free_block : bad_pointer;
    }
    return static_cast<std::int16_t>(k);
}

inline std::int16_t zoheap::node_of(const void* p) const {
    const std::int16_t k = live_node(p);
    if (k < 0) [[unlikely]] {
        reject_comment(p, k);
    }
    return k;
}

// Off, the checks and the guards cost one test that is never taken.
inline void zoheap::set_comment(void* p, const char* text) {
    if (watched != 0) [[unlikely]] {
        return watched_set_comment(p, text);
    }
    nodes[node_of(p)].comment = text;
}

// Whether k's block is free and holds b bytes, as one test hidden from the optimizer so that it
// stays one branch: a walk past blocks in use and free blocks too small then mispredicts where it
// stops, not at every change between the two.
[[gnu::always_inline]] inline bool zoheap::fits(std::int16_t k, std::uint32_t b) const noexcept {
    bool free_and_large = (nodes[k].serial == 0) & (nodes[k].size >= b);
    __asm__("" : "+r"(free_and_large));
    return free_and_large;
}

[[gnu::always_inline]] inline void* zoheap::allocate(std::uint32_t n) {
    if (watched != 0) [[unlikely]] {
        return watched_allocate(n);
    }
    return plain_allocate(n);
}

// Next fit: the rover's own block fits most of the time; the walk past it is out of line.
// Splitting from the low end, the new block starts where the free block started, so its header
// goes to that address whether the block is split or handed out whole.
[[gnu::always_inline]] inline void* zoheap::plain_allocate(std::uint32_t n) {
    if (n > largest_request) [[unlikely]] {
        raise_no_fit(n);
    }
    const std::uint32_t b = (n + 3) & ~std::uint32_t{1};
    std::int16_t k = rover;
    if (!fits(k, b)) [[unlikely]] {
        k = find_fit(b);
    }
    const std::uint32_t start = nodes[k].start;
    std::int16_t m = k;
    if (nodes[k].size > b + static_cast<std::uint32_t>(split_slack)) {
        m = split(k, b);
    } else {
        nodes[k].serial = next_alloc_serial();
        nodes[k].comment = nullptr;
    }
    const auto header = static_cast<std::uint16_t>(m);
    std::byte* block = machine::far_pointer_of(start);
    machine::unchecked_store_word(block, header);
    machine::checker_block_in_use(block + header_size, n);
    return block + header_size;
}

// Carves b bytes from the low end of free block k for a spare node m, linked in before k; the
// free remainder keeps node k and the rover, and the spare count's low-water mark follows.
// Computed from locals: k's fields are read once. Asked only for a free ring block larger than
// the block it carves, whose size is even and holds at least the header.
[[gnu::always_inline]] inline std::int16_t zoheap::split(std::int16_t k, std::uint32_t b) {
    ZOHEAP_ASSERT(k >= 0 && k < node_capacity && nodes[k].prev != -1);
    ZOHEAP_ASSERT(nodes[k].serial == 0 && nodes[k].size > b && b >= header_size && b % 2 == 0);
    const std::int16_t m = spare_head;
    if (m == -1) [[unlikely]] {
        raise_empty_list();
    }
    zoheap_node* const table = nodes;
    const std::uint32_t start = table[k].start;
    const std::uint32_t size = table[k].size;
    const std::int16_t before = table[k].prev;
    spare_head = table[m].next;
    table[m] = zoheap_node{start, b, nullptr, next_alloc_serial(), k, before, 0};
    table[k].start = start + b;
    table[k].size = size - b;
    table[k].prev = m;
    table[before].next = m;
    ++block_count;
    // The statistics' low-water mark of the spare list: reached early, then rarely lowered.
    const auto spare = static_cast<std::uint16_t>(node_capacity - block_count);
    if (spare < lowest_spare) [[unlikely]] {
        lowest_spare = spare;
    }
    return m;
}

// A choice made without a branch, for tests that are coin flips: the test is hidden from the
// optimizer at each choice, so it cannot gather the choices behind one branch on it, and each
// becomes a conditional move. pick(a, b) is a when the test held, else b.
class branchless_choice {
  public:
    [[gnu::always_inline]] explicit branchless_choice(bool test) noexcept : held_(test) {}
    template <class T> [[gnu::always_inline]] T pick(T a, T b) const noexcept {
        bool held = held_;
        __asm__("" : "+r"(held));
        return held ? a : b;
    }
    // The test as a 0/1 flag: 1 when it held, else 0.
    [[gnu::always_inline]] std::uint16_t flag() const noexcept { return held_; }

  private:
    bool held_;
};

// What a release carries through its merges in registers: the released node, its block's start
// and size so far and where it ends (a merge backwards does not move the end), and the spare-list
// head and block count as the retirements leave them.
struct zoheap::release_state {
    std::int16_t k;
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t end;
    std::int16_t spare_head;
    std::uint16_t block_count;
};

// Unlinks q from the ring and pushes it on the spare list when `retire` held. Without a branch:
// otherwise every store writes the value already in place, for in the ring q's neighbours point
// at q. The stores are the branching code's, in its order. q is a ring node; a retired one is a
// free neighbour of the released node, never that node itself.
[[gnu::always_inline]] inline void
zoheap::retire_node(std::int16_t q, const branchless_choice& retire, release_state& r) noexcept {
    ZOHEAP_ASSERT(q >= 0 && q < node_capacity && nodes[q].prev != -1);
    ZOHEAP_ASSERT(retire.flag() == 0 || (q != r.k && nodes[q].serial == 0));
    zoheap_node* const table = nodes;
    const std::int16_t before = table[q].prev;
    const std::int16_t after = table[q].next;
    table[before].next = retire.pick(after, q);
    table[after].prev = retire.pick(before, q);
    table[q].next = retire.pick(r.spare_head, after);
    table[q].prev = retire.pick(std::int16_t{-1}, before);
    r.spare_head = retire.pick(q, r.spare_head);
    r.block_count = static_cast<std::uint16_t>(r.block_count - retire.flag());
}

// Both merges are asked for the released node, already free, with the block it has grown to so
// far ending at `end`: the precondition a debug build asserts.
inline bool zoheap::merging(const release_state& r) const noexcept {
    return r.k >= 0 && r.k < node_capacity && nodes[r.k].prev != -1 && nodes[r.k].serial == 0 &&
           r.start + r.size == r.end;
}

// Whether a neighbour's block may join a released one: a free block, and in a guarded heap one
// not held in the quarantine (a free block there has guard word 0 unless it is held). The plain
// heap's test is the serial's alone.
template <bool guarded>
[[gnu::always_inline]] inline bool zoheap::mergeable(const zoheap_node& q) noexcept {
    return (q.serial == 0) & (!guarded | (q.guard == 0));
}

// The free block before k, when it ends where k starts (not across the wrap), joins k.
template <bool guarded>
[[gnu::always_inline]] inline void zoheap::merge_backwards(release_state& r) {
    ZOHEAP_ASSERT(merging(r));
    const zoheap_node& q = nodes[nodes[r.k].prev];
    const branchless_choice merge(mergeable<guarded>(q) & (q.start + q.size == r.start));
    r.start = merge.pick(q.start, r.start);
    r.size += merge.pick(q.size, 0u);
    retire_node(nodes[r.k].prev, merge, r);
}

// The free block after k, when it starts where k ends (not across the wrap), joins k.
template <bool guarded>
[[gnu::always_inline]] inline void zoheap::merge_forwards(release_state& r) {
    ZOHEAP_ASSERT(merging(r));
    const zoheap_node& q = nodes[nodes[r.k].next];
    const branchless_choice merge(mergeable<guarded>(q) & (r.end == q.start));
    r.size += merge.pick(q.size, 0u);
    retire_node(nodes[r.k].next, merge, r);
}

[[gnu::always_inline]] inline void zoheap::release(void* p) {
    if (watched != 0) [[unlikely]] {
        return watched_release(p);
    }
    plain_release(p);
}

// The released block keeps its node and its comment, absorbs its free neighbours, and the rover
// moves to it.
[[gnu::always_inline]] inline void zoheap::plain_release(void* p) {
    if (p == nullptr) {
        return;
    }
    const std::int16_t k = live_node(p);
    if (k < 0) [[unlikely]] {
        reject_release(p, k);
    }
    rover = k;
    zoheap_node& n = nodes[k];
    n.serial = 0;
    release_state r{k, n.start, n.size, n.start + n.size, spare_head, block_count};
    machine::checker_block_released(p, r.size - header_size);
    merge_backwards<false>(r);
    merge_forwards<false>(r);
    n.start = r.start;
    n.size = r.size;
    spare_head = r.spare_head;
    block_count = r.block_count;
}

// block_ring: the ring's nodes in address order, from `first_block`, following `next` for at most
// block_count steps. The walk ends early at a link outside the table, so even a damaged table
// never gives an index outside it; whether the blocks tile the region is the caller's check.
class block_ring {
  public:
    class iterator {
      public:
        using value_type = std::int16_t;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const zoheap& heap, std::int32_t k) noexcept
            : heap_(&heap), k_(k), left_(k < 0 ? 0 : heap.block_count) {}
        std::int16_t operator*() const noexcept { return static_cast<std::int16_t>(k_); }
        iterator& operator++() noexcept {
            k_ = heap_->nodes[k_].next;
            --left_;
            if (k_ < 0 || k_ >= heap_->node_capacity) {
                left_ = 0;
            }
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(std::default_sentinel_t) const noexcept { return left_ == 0; }

      private:
        const zoheap* heap_ = nullptr;
        std::int32_t k_ = -1;
        std::uint32_t left_ = 0;
    };

    explicit block_ring(const zoheap& heap) noexcept : heap_(heap) {}
    iterator begin() const noexcept { return iterator(heap_, heap_.first_block()); }
    std::default_sentinel_t end() const noexcept { return {}; }

  private:
    const zoheap& heap_;
};

inline block_ring zoheap::ring() const noexcept {
    return block_ring(*this);
}

} // namespace zo
