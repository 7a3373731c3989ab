// DOS memory services (interrupt 21h, functions 48h and 49h) over DOS memory control blocks.
//
// An arena is a run of 16-byte paragraphs; paragraph s of the arena is "segment" s. Each block of
// the chain is preceded by a one-paragraph memory control block (MCB):
//   byte 0     'M' for a block that another follows, 'Z' for the last block
//   bytes 1-2  owner: 0 for a free block, otherwise the owning program's segment
//   bytes 3-4  size of the block in paragraphs, the MCB itself not included
// The block's own paragraphs start at segment MCB + 1, which is the segment DOS hands out.
// Allocation is first fit from the first MCB, merging free neighbours on the way, as DOS does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zo::machine {

// Where the process-wide arena puts things: the resident part of the machine (vectors, DOS, the
// program's own block) stands below the free block, which ends where conventional memory ends.
inline constexpr std::uint16_t dos_first_mcb = 0x0070; // DOS's own data
inline constexpr std::uint16_t program_mcb = 0x1000;   // the program's PSP and image
inline constexpr std::uint16_t program_psp = program_mcb + 1;
inline constexpr std::uint16_t free_mcb = 0x2A4B;         // the free block's data starts at 2A4C0h
inline constexpr std::uint16_t conventional_end = 0x9FC0; // 639 KiB; the BIOS data area above
inline constexpr std::uint16_t free_paragraphs = conventional_end - free_mcb - 1; // 30068
static_assert(free_paragraphs == 30068);

inline constexpr std::uint16_t dos_error_arena_trashed = 7;
inline constexpr std::uint16_t dos_error_insufficient_memory = 8;
inline constexpr std::uint16_t dos_error_invalid_block = 9;

struct dos_allocation {
    bool ok;
    std::uint16_t segment; // the block's first paragraph when ok
    std::uint16_t largest; // the largest free block in paragraphs when not ok
    std::uint16_t error;   // DOS error code when not ok
};

class dos_memory {
  public:
    // Lays out a chain over the arena: allocated blocks [first, boundary) then one free block up
    // to the arena's end (all in paragraphs). `first` < `boundary` < arena paragraphs.
    dos_memory(std::span<std::byte> arena, std::uint16_t first_mcb, std::uint16_t free_mcb,
               std::uint16_t owner);

    dos_allocation allocate(std::uint16_t paragraphs); // function 48h
    std::uint16_t release(std::uint16_t segment);      // function 49h; 0 or a DOS error code

    std::byte* segment_pointer(std::uint16_t segment) const {
        return arena_.data() + segment * 16u;
    }

  private:
    struct mcb {
        char kind;
        std::uint16_t owner;
        std::uint16_t size;
    };
    mcb read(std::uint16_t segment) const;
    void write(std::uint16_t segment, const mcb& m);
    void write_chain_block(std::uint16_t segment, char kind, std::uint16_t owner,
                           std::uint16_t size);
    void merge_free_run(std::uint16_t segment);

    std::span<std::byte> arena_;
    std::uint16_t first_;
    std::uint16_t owner_;
};

// The process-wide DOS memory over the simulated real-mode memory.
dos_memory& dos_memory_services();

} // namespace zo::machine
