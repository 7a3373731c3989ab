// The host's memory checkers and the heaps inside the simulated memory.
//
// AddressSanitizer and Valgrind's memcheck see the simulated memory as one static array, all of it
// accessible. A heap tells them which bytes of its region a program may touch, so that an overrun
// of a block or a use of a released one is reported at the faulty access, with its stack, instead
// of when a later release finds a damaged header.
//
// Contract of this header:
// - `memory_checker` says which checker the build has: `none` (the normal build: the functions
//   below are empty, or a plain copy for the two word accesses, and compile to nothing beyond
//   that); `address_sanitizer` (the compiler's -fsanitize=address, seen by `__SANITIZE_ADDRESS__`
//   or `__has_feature(address_sanitizer)`); or `valgrind` (the build defines ZO_VALGRIND=1 and
//   has <valgrind/memcheck.h>; its requests do nothing when the program runs without Valgrind).
//   The two exclude each other.
// - `checker_region_unused(p, n)`: the n bytes from p are a heap's fresh region; none of them may
//   be touched (poisoned; NOACCESS).
// - `checker_block_in_use(p, n)`: the n bytes from p are a block's user bytes, exactly as many as
//   were asked for, now in use (unpoisoned; a MALLOCLIKE block of n undefined bytes).
// - `checker_block_released(p, n)`: the block whose user bytes start at p, with room for n bytes,
//   was released; none of them may be touched (poisoned; FREELIKE).
// - `checker_block_resized(p, room, n)`: the block in use whose user bytes start at p, with room
//   for `room` bytes, now holds n bytes where it lies (the first n accessible, the rest of the
//   room and beyond not; memcheck takes the bytes it keeps as defined and the resize as the
//   block's allocation).
// - `checker_block_kept(p)`: the block in use whose user bytes start at p stays in use to the end
//   of the run, though its owner forgets it (a pool made permanent) and only far pointers, which
//   no checker reads, may lead to it: memcheck's leak search counts it as reachable, through a
//   native pointer that the machine keeps in host memory for the rest of the run.
// - `unchecked_load_word(p)` and `unchecked_store_word(p, w)`: a heap's own read and write of
//   a block header's 2 bytes, which no checker counts as an access.
// - `unchecked_copy(to, from, n)`: a heap's own copy of a block's whole room into a block that
//   holds as many bytes, when it moves it; the room may end in bytes the block's owner never
//   asked for, which no checker counts as an access.
// - `unchecked_fill(p, n, byte)`, `unchecked_mismatch(p, n, byte)` and `unchecked_load_byte(p)`:
//   a heap's own writes and reads of the guard patterns around and inside blocks (fence bytes
//   after a request, the fill of free blocks), which no checker counts either, and which leave
//   the bytes as accessible as they were. unchecked_mismatch answers the index of the first of
//   the n bytes from p that is not `byte`, n when all are.
// Only a heap's region is ever made inaccessible: DOS's memory control blocks and every other byte
// of the simulated memory stay accessible. Code that touches a region's hidden bytes on purpose (a
// test that damages a header) goes through the two word accesses too.
//
// Precision: Valgrind tracks every byte. AddressSanitizer tracks 8-byte granules, each accessible
// up to some byte of it, so a block's first granule is accessible from its own first byte (up to
// 7 bytes before the user pointer: the header, perhaps the end of the block before), and a
// granule that two blocks share stays accessible while either is in use. A block's end is exact
// when the bytes after it are a header or free space alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define ZO_CHECKER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZO_CHECKER_ASAN 1
#endif
#endif

#if defined(ZO_CHECKER_ASAN) && defined(ZO_VALGRIND) && ZO_VALGRIND
#error "AddressSanitizer and Valgrind's memcheck exclude each other"
#endif

#if defined(ZO_CHECKER_ASAN)
#include <sanitizer/asan_interface.h>
#elif defined(ZO_VALGRIND) && ZO_VALGRIND
#include <valgrind/memcheck.h>
#endif

namespace zo::machine {

enum class memory_checker_kind : std::uint8_t { none, address_sanitizer, valgrind };

#if defined(ZO_CHECKER_ASAN)

inline constexpr memory_checker_kind memory_checker = memory_checker_kind::address_sanitizer;

inline void checker_region_unused(const void* p, std::size_t n) noexcept {
    ASAN_POISON_MEMORY_REGION(p, n);
}
inline void checker_block_in_use(const void* p, std::size_t n) noexcept {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
inline void checker_block_released(const void* p, std::size_t n) noexcept {
    ASAN_POISON_MEMORY_REGION(p, n);
}
inline void checker_block_resized(const void* p, std::size_t room, std::size_t n) noexcept {
    ASAN_POISON_MEMORY_REGION(p, room);
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
inline void checker_block_kept(const void*) noexcept {} // its leak search sees host memory only
// Byte by byte in functions the sanitizer leaves uninstrumented: a copy could become a call of
// the intercepted memcpy, which checks its bytes.
[[gnu::no_sanitize_address, gnu::noinline]] inline std::uint16_t
unchecked_load_word(const void* p) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(p);
    const unsigned char copy[2] = {bytes[0], bytes[1]};
    std::uint16_t w;
    std::memcpy(&w, copy, sizeof w);
    return w;
}
[[gnu::no_sanitize_address, gnu::noinline]] inline void
unchecked_store_word(void* p, std::uint16_t w) noexcept {
    unsigned char copy[2];
    std::memcpy(copy, &w, sizeof w);
    auto* bytes = static_cast<unsigned char*>(p);
    bytes[0] = copy[0];
    bytes[1] = copy[1];
}
[[gnu::no_sanitize_address, gnu::noinline]] inline void unchecked_copy(void* to, const void* from,
                                                                       std::size_t n) noexcept {
    auto* out = static_cast<volatile unsigned char*>(to);
    const auto* in = static_cast<const volatile unsigned char*>(from);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = in[i];
    }
}
// Byte by byte through volatile accesses, so that no loop becomes a call of an intercepted
// memset or memcmp.
[[gnu::no_sanitize_address, gnu::noinline]] inline void
unchecked_fill(void* p, std::size_t n, unsigned char byte) noexcept {
    auto* bytes = static_cast<volatile unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = byte;
    }
}
[[gnu::no_sanitize_address, gnu::noinline]] inline std::size_t
unchecked_mismatch(const void* p, std::size_t n, unsigned char byte) noexcept {
    const auto* bytes = static_cast<const volatile unsigned char*>(p);
    std::size_t i = 0;
    while (i < n && bytes[i] == byte) {
        ++i;
    }
    return i;
}
[[gnu::no_sanitize_address, gnu::noinline]] inline unsigned char
unchecked_load_byte(const void* p) noexcept {
    return *static_cast<const volatile unsigned char*>(p);
}

#elif defined(ZO_VALGRIND) && ZO_VALGRIND

inline constexpr memory_checker_kind memory_checker = memory_checker_kind::valgrind;

// Inline always, so that memcheck records a block's allocation at the heap's own frame.

[[gnu::always_inline]] inline void checker_region_unused(const void* p, std::size_t n) noexcept {
    VALGRIND_MAKE_MEM_NOACCESS(p, n);
}
[[gnu::always_inline]] inline void checker_block_in_use(const void* p, std::size_t n) noexcept {
    VALGRIND_MALLOCLIKE_BLOCK(p, n, 0, 0);
}
[[gnu::always_inline]] inline void checker_block_released(const void* p, std::size_t) noexcept {
    VALGRIND_FREELIKE_BLOCK(p, 0);
}
// memcheck resizes a block only from the size it knows, which the heap does not keep: the block
// is announced afresh, its kept bytes defined.
[[gnu::always_inline]] inline void checker_block_resized(const void* p, std::size_t room,
                                                         std::size_t n) noexcept {
    VALGRIND_FREELIKE_BLOCK(p, 0);
    VALGRIND_MALLOCLIKE_BLOCK(p, n, 0, 0);
    VALGRIND_MAKE_MEM_DEFINED(p, room < n ? room : n);
}
void checker_block_kept(const void* p) noexcept;
// The access is made with the checker's reports turned off for its two bytes, which keeps
// whatever state they had: a pointer checked by the heap may name bytes inside a block in use.
// What a load answers is defined, whatever the bytes held: the heap tests every value it reads.
[[gnu::always_inline]] inline std::uint16_t unchecked_load_word(const void* p) noexcept {
    std::uint16_t w;
    VALGRIND_DISABLE_ADDR_ERROR_REPORTING_IN_RANGE(p, sizeof w);
    std::memcpy(&w, p, sizeof w);
    VALGRIND_ENABLE_ADDR_ERROR_REPORTING_IN_RANGE(p, sizeof w);
    VALGRIND_MAKE_MEM_DEFINED(&w, sizeof w);
    return w;
}
[[gnu::always_inline]] inline void unchecked_store_word(void* p, std::uint16_t w) noexcept {
    VALGRIND_DISABLE_ADDR_ERROR_REPORTING_IN_RANGE(p, sizeof w);
    std::memcpy(p, &w, sizeof w);
    VALGRIND_ENABLE_ADDR_ERROR_REPORTING_IN_RANGE(p, sizeof w);
}
[[gnu::always_inline]] inline void unchecked_copy(void* to, const void* from,
                                                  std::size_t n) noexcept {
    VALGRIND_DISABLE_ADDR_ERROR_REPORTING_IN_RANGE(from, n);
    std::memcpy(to, from, n);
    VALGRIND_ENABLE_ADDR_ERROR_REPORTING_IN_RANGE(from, n);
}
inline void unchecked_fill(void* p, std::size_t n, unsigned char byte) noexcept {
    VALGRIND_DISABLE_ADDR_ERROR_REPORTING_IN_RANGE(p, n);
    std::memset(p, byte, n);
    VALGRIND_ENABLE_ADDR_ERROR_REPORTING_IN_RANGE(p, n);
}
// A piece at a time through a defined copy: what the bytes held is compared, whatever memcheck
// knew of them.
inline std::size_t unchecked_mismatch(const void* p, std::size_t n, unsigned char byte) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(p);
    unsigned char piece[256];
    for (std::size_t at = 0; at < n; at += sizeof piece) {
        const std::size_t length = n - at < sizeof piece ? n - at : sizeof piece;
        VALGRIND_DISABLE_ADDR_ERROR_REPORTING_IN_RANGE(bytes + at, length);
        std::memcpy(piece, bytes + at, length);
        VALGRIND_ENABLE_ADDR_ERROR_REPORTING_IN_RANGE(bytes + at, length);
        VALGRIND_MAKE_MEM_DEFINED(piece, length);
        for (std::size_t i = 0; i < length; ++i) {
            if (piece[i] != byte) {
                return at + i;
            }
        }
    }
    return n;
}
inline unsigned char unchecked_load_byte(const void* p) noexcept {
    unsigned char b;
    VALGRIND_DISABLE_ADDR_ERROR_REPORTING_IN_RANGE(p, 1);
    std::memcpy(&b, p, 1);
    VALGRIND_ENABLE_ADDR_ERROR_REPORTING_IN_RANGE(p, 1);
    VALGRIND_MAKE_MEM_DEFINED(&b, 1);
    return b;
}

#else

inline constexpr memory_checker_kind memory_checker = memory_checker_kind::none;

inline void checker_region_unused(const void*, std::size_t) noexcept {}
inline void checker_block_in_use(const void*, std::size_t) noexcept {}
inline void checker_block_released(const void*, std::size_t) noexcept {}
inline void checker_block_resized(const void*, std::size_t, std::size_t) noexcept {}
inline void checker_block_kept(const void*) noexcept {}
inline std::uint16_t unchecked_load_word(const void* p) noexcept {
    std::uint16_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
inline void unchecked_store_word(void* p, std::uint16_t w) noexcept {
    std::memcpy(p, &w, sizeof w);
}
inline void unchecked_copy(void* to, const void* from, std::size_t n) noexcept {
    std::memcpy(to, from, n);
}
// A fence's few bytes in two overlapping stores; more through memset.
inline void unchecked_fill(void* p, std::size_t n, unsigned char byte) noexcept {
    auto* bytes = static_cast<unsigned char*>(p);
    const std::uint64_t pattern = 0x0101010101010101u * byte;
    if (n >= 8 && n <= 16) {
        std::memcpy(bytes, &pattern, 8);
        std::memcpy(bytes + n - 8, &pattern, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(bytes, &pattern, 4);
        std::memcpy(bytes + n - 4, &pattern, 4);
    } else {
        std::memset(p, byte, n);
    }
}
// Words of 8 bytes, four at a time with their differences gathered without a branch, then the
// last 8 bytes as one word (overlapping those before), so that only a run that differs is read
// byte by byte to find where; a run of 4 to 7 bytes as two overlapping words of 4.
inline std::size_t unchecked_mismatch(const void* p, std::size_t n, unsigned char byte) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(p);
    const std::uint64_t pattern = 0x0101010101010101u * byte;
    const auto differs = [&](std::size_t at, std::size_t length) {
        std::uint64_t w = 0;
        std::memcpy(&w, bytes + at, length);
        return w ^ (pattern >> (64 - 8 * length));
    };
    std::size_t i = 0;
    if (n >= 8) {
        for (; i + 32 <= n; i += 32) {
            if ((differs(i, 8) | differs(i + 8, 8) | differs(i + 16, 8) | differs(i + 24, 8)) !=
                0) {
                break;
            }
        }
        for (; i + 8 <= n; i += 8) {
            if (differs(i, 8) != 0) {
                break;
            }
        }
        if (i + 8 > n && differs(n - 8, 8) == 0) {
            return n;
        }
    } else if (n >= 4 && (differs(0, 4) | differs(n - 4, 4)) == 0) {
        return n;
    }
    while (i < n && bytes[i] == byte) {
        ++i;
    }
    return i;
}
inline unsigned char unchecked_load_byte(const void* p) noexcept {
    return *static_cast<const unsigned char*>(p);
}

#endif

} // namespace zo::machine
