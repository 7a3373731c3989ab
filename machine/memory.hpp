// The simulated PC's real-mode memory: one megabyte in which byte i has the linear address i.
//
// Contract of this header (the machine's memory primitives):
// - `real_mode_memory` is a static, 16-byte aligned, trivially destructible array, so it is usable
//   before any dynamic initialiser runs and outlives every static destructor.
// - `in_memory(p)` tells whether p points into it; every other pointer is foreign and must never be
//   turned into a linear address.
// - `linear_address(p)` is p - base for a pointer into it (segment * 16 + offset on the PC);
//   `far_pointer_of(a)` is base + a, the normalised far pointer of linear address a;
//   `host_address(a)` the same as a number, for reports.
// - `far_ptr<T>` is the 4-byte far pointer stored inside records that live in simulated memory
//   (heap blocks, pool pieces): offset word then segment word, little-endian, alignment 1. The null
//   far pointer 0000:0000 stands for nullptr; linear address 0 holds the interrupt vector table,
//   so no record ever lives there. `unaligned<T>` holds any other field of such a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zo::machine {

inline constexpr std::uint32_t memory_size = 0x100000; // 1 MiB of real-mode address space

extern std::byte real_mode_memory[memory_size];

inline bool in_memory(const void* p) noexcept {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const auto base = reinterpret_cast<std::uintptr_t>(real_mode_memory);
    return a >= base && a - base < memory_size;
}

// Precondition: in_memory(p) or p is one past the last byte.
inline std::uint32_t linear_address(const void* p) noexcept {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p) -
                                      reinterpret_cast<std::uintptr_t>(real_mode_memory));
}

inline std::byte* far_pointer_of(std::uint32_t a) noexcept {
    return real_mode_memory + a;
}

// The host's address of linear address a, as a debugger shows the pointer far_pointer_of(a):
// computed as a number, so any a may be asked about, inside simulated memory or not.
inline std::uintptr_t host_address(std::uint32_t a) noexcept {
    return reinterpret_cast<std::uintptr_t>(real_mode_memory) + a;
}

// A far pointer as the PC stores it in memory: 4 bytes, no alignment requirement.
template <class T> class far_ptr {
  public:
    far_ptr() noexcept = default;
    far_ptr(std::nullptr_t) noexcept {}
    far_ptr(T* p) noexcept { set(p); }

    T* get() const noexcept {
        std::uint16_t offset;
        std::uint16_t segment;
        std::memcpy(&offset, raw_, 2);
        std::memcpy(&segment, raw_ + 2, 2);
        if (offset == 0 && segment == 0) {
            return nullptr;
        }
        return reinterpret_cast<T*>(far_pointer_of(std::uint32_t{segment} * 16 + offset));
    }
    void set(T* p) noexcept {
        const std::uint32_t a = p == nullptr ? 0 : linear_address(p);
        const auto segment = static_cast<std::uint16_t>(a / 16);
        const auto offset = static_cast<std::uint16_t>(a % 16);
        std::memcpy(raw_, &offset, 2);
        std::memcpy(raw_ + 2, &segment, 2);
    }
    far_ptr& operator=(T* p) noexcept {
        set(p);
        return *this;
    }
    operator T*() const noexcept { return get(); }
    T* operator->() const noexcept { return get(); }

  private:
    unsigned char raw_[4]{};
};

static_assert(sizeof(far_ptr<char>) == 4 && alignof(far_ptr<char>) == 1);

// Any other field of such a record: the value's bytes, with no alignment requirement.
template <class T> class unaligned {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    unaligned() noexcept = default;
    unaligned(T value) noexcept { set(value); }

    T get() const noexcept {
        T value;
        std::memcpy(&value, raw_, sizeof value);
        return value;
    }
    void set(T value) noexcept { std::memcpy(raw_, &value, sizeof value); }
    unaligned& operator=(T value) noexcept {
        set(value);
        return *this;
    }
    operator T() const noexcept { return get(); }

  private:
    unsigned char raw_[sizeof(T)]{};
};

static_assert(sizeof(unaligned<std::int16_t>) == 2 && alignof(unaligned<std::int16_t>) == 1);

} // namespace zo::machine
