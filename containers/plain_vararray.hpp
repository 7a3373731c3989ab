// plain_vararray: the growable array for plain records that move as raw bytes. Its block is a
// plain heap allocation without a use comment, holding default-constructed records in every slot.
#pragma once

#include "containers/element_block.hpp"
#include "except/errors.hpp"
#include "zoheap/global.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace zo {

// Raise sites of VARARYS, with the lines the user sees.
namespace plain_vararray_site {
inline constexpr const char* module_name = "VARARYS";
inline constexpr std::int16_t read_access = 107;   // range_error: bad index, read-only access
inline constexpr std::int16_t modify_access = 116; // range_error: bad index, modifiable access
} // namespace plain_vararray_site

// plain_vararray<T>: header fields in this order.
// - `data`: the record block (in simulated memory), owned by the array; null while it owns none,
//   that is before the first growth and after `clear`.
// - `count`: records in use, slots 0 .. count - 1.
// - `capacity`: slots in the block, which is capacity * sizeof(T) bytes and at most 65535 (see
//   element_block for types aligned to more than 2 bytes); every slot holds a record,
//   default-constructed when the block was made.
// - `delta`: the growth step of this instance, 5.
// Invariant: 0 <= count <= capacity. Growth builds the new block completely before the header
// changes, so a failing allocation leaves the array as it was.
// T is trivially copyable (moved by bytes, never destroyed).
template <class T> class plain_vararray {
    static_assert(std::is_trivially_copyable_v<T>, "plain_vararray records move as raw bytes");
    using slots = element_block<T>;

  public:
    T* data = nullptr;
    std::int16_t count = 0;
    std::int16_t capacity = 0;
    static constexpr std::int16_t delta = 5;

    explicit plain_vararray(std::int16_t initial = delta) { grow(initial); }
    plain_vararray(const plain_vararray& source) { *this = source; }
    ~plain_vararray() { zo::free(detach()); }
    plain_vararray& operator=(const plain_vararray& source);

    const T& operator[](std::int16_t i) const {
        check_index(i, plain_vararray_site::read_access);
        return data[i];
    }
    T& operator[](std::int16_t i) {
        check_index(i, plain_vararray_site::modify_access);
        return data[i];
    }

    // Makes n (>= 0) new records at position; a position outside 0 .. count means the end. The
    // new slots keep what they held before (copies of moved records when inside); the caller
    // stores the new values.
    void insert(std::int16_t n, std::int16_t position);
    // Removes n (0 .. count) records from position; a position outside 0 .. count - n means the
    // last n. The block and capacity stay.
    void remove(std::int16_t n, std::int16_t position);
    // Makes room for n more records: capacity + delta slots, or count + n when that is more.
    void grow(std::int16_t n);
    // Releases the block; all three fields become zero.
    void clear() { zo::release_plain(detach()); }

  private:
    void check_index(std::int16_t i, std::int16_t line) const {
        if (i < 0 || i >= count) {
            throw range_error(i, plain_vararray_site::module_name, line);
        }
    }
    // Empties the header; answers the block, now the caller's.
    void* detach() noexcept {
        void* block = slots::block_of(data);
        data = nullptr;
        count = 0;
        capacity = 0;
        return block;
    }
    // A plain block of `slots` records, each default-constructed (value-initialised, so records
    // without a constructor start zeroed).
    static T* new_block(std::int32_t slot_count) {
        void* const block = allocate_plain(slots::bytes_for(slot_count));
        T* const first = slots::slots_in(block);
        try {
            std::uninitialized_value_construct_n(first, slot_count);
        } catch (...) {
            zo::free(block);
            throw;
        }
        return first;
    }
    static void move_records(T* to, const T* from, std::int32_t n) noexcept {
        if (n > 0) {
            std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(T));
        }
    }
};

// Assigning an array to itself leaves it unchanged.
template <class T> plain_vararray<T>& plain_vararray<T>::operator=(const plain_vararray& source) {
    if (this == &source) {
        return *this;
    }
    clear();
    grow(source.count);
    count = source.count;
    move_records(data, source.data, count);
    return *this;
}

template <class T> void plain_vararray<T>::grow(std::int16_t n) {
    const std::int32_t need = std::int32_t{count} + n;
    if (need <= capacity) {
        return;
    }
    const std::int32_t stepped = std::int32_t{capacity} + delta;
    const std::int32_t new_capacity = stepped > need ? stepped : need;
    T* const first = new_block(new_capacity);
    move_records(first, data, count);
    void* const old = slots::block_of(data);
    data = first;
    capacity = static_cast<std::int16_t>(new_capacity);
    zo::release_plain(old);
}

template <class T> void plain_vararray<T>::insert(std::int16_t n, std::int16_t position) {
    if (position < 0 || position > count) {
        position = count;
    }
    grow(n);
    move_records(data + position + n, data + position, count - position);
    count = static_cast<std::int16_t>(count + n);
}

template <class T> void plain_vararray<T>::remove(std::int16_t n, std::int16_t position) {
    if (position < 0 || position > count - n) {
        position = static_cast<std::int16_t>(count - n);
    }
    move_records(data + position, data + position + n, count - position - n);
    count = static_cast<std::int16_t>(count - n);
}

} // namespace zo
