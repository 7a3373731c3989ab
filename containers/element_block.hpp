// element_block<T>: where the slots of an array of T lie in a heap block.
//
// Heap blocks are 2-byte aligned and at most 65535 bytes. Elements aligned to 2 bytes or less
// (every element type of the library) fill their block exactly: slots * sizeof(T) bytes, the
// slots starting at the block's user pointer. An element type that needs more alignment gets a
// block larger by its alignment: the slots start at the first suitably aligned address at least 2
// bytes into the block, and the 16-bit word just before them holds that distance, from which the
// block is found again for release. A capacity beyond what the arrays' 16-bit header holds
// (32767, reachable only by 1-byte elements) is asked for as a block over 65535 bytes, which the
// heap refuses as it refuses every block too large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zo {

template <class T> struct element_block {
    static constexpr std::size_t alignment = alignof(T);
    static constexpr std::size_t extra = alignment <= 2 ? 0 : alignment;
    static constexpr std::int32_t most_slots = 0x7FFF;
    static constexpr std::size_t too_large = 0x10000;

    // The bytes to ask the heap for, for `slots` elements.
    static constexpr std::size_t bytes_for(std::int32_t slots) noexcept {
        const std::size_t bytes = static_cast<std::size_t>(slots) * sizeof(T) + extra;
        return slots > most_slots && bytes < too_large ? too_large : bytes;
    }

    // The first slot in a block the heap gave for bytes_for(slots).
    static T* slots_in(void* block) noexcept {
        auto* const bytes = static_cast<unsigned char*>(block);
        if constexpr (extra == 0) {
            return reinterpret_cast<T*>(bytes);
        } else {
            const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(bytes) + 2;
            const std::uintptr_t aligned = (from + alignment - 1) & ~(alignment - 1);
            const auto distance = static_cast<std::uint16_t>(aligned - from + 2);
            std::memcpy(bytes + distance - 2, &distance, sizeof distance);
            return reinterpret_cast<T*>(bytes + distance);
        }
    }

    // The block whose first slot is `slots`; null for null.
    static void* block_of(T* slots) noexcept {
        auto* const bytes = reinterpret_cast<unsigned char*>(slots);
        if constexpr (extra == 0) {
            return bytes;
        } else {
            if (bytes == nullptr) {
                return nullptr;
            }
            std::uint16_t distance = 0;
            std::memcpy(&distance, bytes - 2, sizeof distance);
            return bytes - distance;
        }
    }
};

} // namespace zo
