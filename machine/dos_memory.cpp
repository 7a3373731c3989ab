/*
 * Keeps a chain of memory blocks whose headers live inside the arena itself, so a stray write
 * there can break the chain. The constructor lays out two blocks; allocate then walks from the
 * first header, merging and splitting free blocks, and release walks the same way to clear an
 * owner. Both reach the next header at segment + size + 1 and give up on a kind that is neither
 * 'M' nor 'Z'.
 */
#include "machine/dos_memory.hpp"

#include "machine/memory.hpp"

#include <cstring>

namespace zo::machine {

namespace {
constexpr std::uint16_t dos_owner = 0x0008; // DOS marks its own blocks with segment 8
}

dos_memory::dos_memory(std::span<std::byte> arena, std::uint16_t first_mcb, std::uint16_t free_at,
                       std::uint16_t owner)
    : arena_(arena), first_(first_mcb), owner_(owner) {
    const auto end = static_cast<std::uint16_t>(arena.size() / 16);
    // The size leaves out the MCB, so first_mcb + size + 1 lands exactly on free_at.
    write_chain_block(first_mcb, 'M', dos_owner,
                      static_cast<std::uint16_t>(free_at - first_mcb - 1));
    write_chain_block(free_at, 'Z', 0, static_cast<std::uint16_t>(end - free_at - 1));
}

dos_memory::mcb dos_memory::read(std::uint16_t segment) const {
    const std::byte* p = segment_pointer(segment);
    mcb m{};
    // Copied field by field, because the owner sits at odd byte 1 in the arena while the struct
    // may pad it.
    std::memcpy(&m.kind, p, 1);
    std::memcpy(&m.owner, p + 1, 2);
    std::memcpy(&m.size, p + 3, 2);
    return m;
}

void dos_memory::write(std::uint16_t segment, const mcb& m) {
    std::byte* p = segment_pointer(segment);
    std::memcpy(p, &m.kind, 1);
    std::memcpy(p + 1, &m.owner, 2);
    std::memcpy(p + 3, &m.size, 2);
}

void dos_memory::write_chain_block(std::uint16_t segment, char kind, std::uint16_t owner,
                                   std::uint16_t size) {
    write(segment, mcb{kind, owner, size});
}

// Joins the free blocks that follow a free block into it, as DOS does while it searches.
void dos_memory::merge_free_run(std::uint16_t segment) {
    mcb m = read(segment);
    while (m.kind == 'M') {
        const auto next = static_cast<std::uint16_t>(segment + m.size + 1);
        const mcb n = read(next);
        if (n.owner != 0) {
            break;
        }
        // Taking over the neighbour's kind ends the loop once the last block is absorbed. The
        // neighbour's MCB becomes usable space: free blocks of 5 and 3 paragraphs merge into 5 + 3
        // + 1 = 9.
        m.kind = n.kind;
        m.size = static_cast<std::uint16_t>(m.size + n.size + 1);
    }
    write(segment, m);
}

dos_allocation dos_memory::allocate(std::uint16_t paragraphs) {
    std::uint16_t largest = 0;
    std::uint16_t segment = first_;
    for (;;) {
        mcb m = read(segment);
        if (m.kind != 'M' && m.kind != 'Z') {
            return {false, 0, 0, dos_error_arena_trashed};
        }
        if (m.owner == 0) {
            merge_free_run(segment);
            m = read(segment);
            if (m.size >= paragraphs) {
                // The rest of a split needs a paragraph for its own MCB: 10 free with 4 wanted
                // leaves 5. It inherits the old kind, so a 'Z' moves to it.
                if (m.size > paragraphs) {
                    const auto rest = static_cast<std::uint16_t>(segment + paragraphs + 1);
                    write(rest,
                          mcb{m.kind, 0, static_cast<std::uint16_t>(m.size - paragraphs - 1)});
                    m.kind = 'M';
                }
                write(segment, mcb{m.kind, owner_, paragraphs});
                return {true, static_cast<std::uint16_t>(segment + 1), 0, 0};
            }
            largest = m.size > largest ? m.size : largest;
        }
        if (m.kind == 'Z') {
            return {false, 0, largest, dos_error_insufficient_memory};
        }
        segment = static_cast<std::uint16_t>(segment + m.size + 1);
    }
}

std::uint16_t dos_memory::release(std::uint16_t segment) {
    for (std::uint16_t s = first_;;) {
        mcb m = read(s);
        if (m.kind != 'M' && m.kind != 'Z') {
            return dos_error_arena_trashed;
        }
        // Only the owner changes; free neighbours stay separate until an allocate passes them.
        if (s + 1 == segment) {
            m.owner = 0;
            write(s, m);
            return 0;
        }
        // Segments rise along the chain, so once past `segment` no later block can start there.
        if (m.kind == 'Z' || s + 1 > segment) {
            return dos_error_invalid_block;
        }
        s = static_cast<std::uint16_t>(s + m.size + 1);
    }
}

dos_memory& dos_memory_services() {
    static dos_memory services = [] {
        // Free memory first starts at program_mcb with 0x9FC0 - 0x1000 - 1 = 36799 paragraphs;
        // allocating 6730 of them puts the next MCB at free_mcb, with 30068 left.
        dos_memory d(std::span<std::byte>(real_mode_memory, conventional_end * 16u), dos_first_mcb,
                     program_mcb, program_psp);
        // The program's own block sits between DOS and the free memory, owned by its PSP.
        const dos_allocation own = d.allocate(free_mcb - program_mcb - 1);
        (void)own;
        return d;
    }();
    return services;
}

} // namespace zo::machine
