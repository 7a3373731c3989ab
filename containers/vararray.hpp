// vararray: the growable array for elements with constructors. Its block comes from the heap with
// the use comment "vararray", so a heap dump shows whose block it is; elements are constructed in
// place, copied with their copy constructor when the block moves, and moved inside the block by
// assignment.
#pragma once

#include "containers/element_block.hpp"
#include "except/errors.hpp"
#include "zoheap/global.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zo {

// Raise sites of VARARRAY, with the lines the user sees.
namespace vararray_site {
inline constexpr const char* module_name = "VARARRAY";
inline constexpr std::int16_t read_access = 96;    // range_error: bad index, read-only access
inline constexpr std::int16_t modify_access = 105; // range_error: bad index, modifiable access
} // namespace vararray_site

// The one use comment of every vararray block; the heap keeps this pointer, not a copy.
inline constexpr char vararray_comment[] = "vararray";

// vararray<T>: header fields in this order.
// - `data`: the element block (in simulated memory), owned by the array; null while it owns none,
//   that is before the first growth and after `clear`.
// - `count`: elements in use; slots 0 .. count - 1 hold constructed elements, the slots from
//   count up are raw memory.
// - `capacity`: slots in the block, which is capacity * sizeof(T) bytes and at most 65535 (see
//   element_block for types aligned to more than 2 bytes).
// - `delta`: the growth step of this instance, 5.
// Invariant: 0 <= count <= capacity. Growth builds the new block completely before the header
// changes, so a failing allocation or element copy leaves the array as it was.
// T needs a default and a copy constructor, assignment and a destructor.
template <class T> class vararray {
    using slots = element_block<T>;

  public:
    T* data = nullptr;
    std::int16_t count = 0;
    std::int16_t capacity = 0;
    static constexpr std::int16_t delta = 5;

    explicit vararray(std::int16_t initial = delta) { grow(initial); }
    vararray(const vararray& source) { *this = source; }
    ~vararray() { zo::free(detach()); }
    vararray& operator=(const vararray& source);

    const T& operator[](std::int16_t i) const {
        check_index(i, vararray_site::read_access);
        return data[i];
    }
    T& operator[](std::int16_t i) {
        check_index(i, vararray_site::modify_access);
        return data[i];
    }

    // Makes n (>= 0) new elements at position; a position outside 0 .. count means the end. The
    // new slots keep what they held before (copies of moved elements when inside); the caller
    // stores the new values.
    void insert(std::int16_t n, std::int16_t position);
    // Removes n (0 .. count) elements from position; a position outside 0 .. count - n means the
    // last n. The block and capacity stay.
    void remove(std::int16_t n, std::int16_t position);
    // Makes room for n more elements: capacity + delta slots, or count + n when that is more.
    void grow(std::int16_t n);
    // Destroys the elements and releases the block; all three fields become zero.
    void clear() { zo::release_plain(detach()); }

  private:
    void check_index(std::int16_t i, std::int16_t line) const {
        if (i < 0 || i >= count) {
            throw range_error(i, vararray_site::module_name, line);
        }
    }
    // Destroys the elements and empties the header; answers the block, now the caller's.
    void* detach() noexcept {
        std::destroy_n(data, count);
        void* block = slots::block_of(data);
        data = nullptr;
        count = 0;
        capacity = 0;
        return block;
    }
};

// Assigning an array to itself leaves it unchanged.
template <class T> vararray<T>& vararray<T>::operator=(const vararray& source) {
    if (this == &source) {
        return *this;
    }
    clear();
    grow(source.count);
    for (std::int16_t i = 0; i < source.count; ++i) {
        std::construct_at(data + i, source[i]);
        ++count; // counted as soon as it exists, so a failing copy leaves a valid array
    }
    return *this;
}

template <class T> void vararray<T>::grow(std::int16_t n) {
    const std::int32_t need = std::int32_t{count} + n;
    if (need <= capacity) {
        return;
    }
    const std::int32_t stepped = std::int32_t{capacity} + delta;
    const std::int32_t new_capacity = stepped > need ? stepped : need;
    void* const block = allocate_commented(slots::bytes_for(new_capacity), vararray_comment);
    T* const first = slots::slots_in(block);
    try {
        std::uninitialized_copy_n(data, count, first);
    } catch (...) {
        zo::free(block);
        throw;
    }
    std::destroy_n(data, count);
    void* const old = slots::block_of(data);
    data = first;
    capacity = static_cast<std::int16_t>(new_capacity);
    zo::release_plain(old);
}

template <class T> void vararray<T>::insert(std::int16_t n, std::int16_t position) {
    if (position < 0 || position > count) {
        position = count;
    }
    grow(n);
    const std::int16_t old_count = count;
    std::uninitialized_value_construct_n(data + old_count,
                                         n);          // types without a constructor: zeroed
    count = static_cast<std::int16_t>(old_count + n); // the new slots are owned from here on
    for (std::int32_t i = old_count - 1; i >= position; --i) {
        data[i + n] = data[i];
    }
}

template <class T> void vararray<T>::remove(std::int16_t n, std::int16_t position) {
    if (position < 0 || position > count - n) {
        position = static_cast<std::int16_t>(count - n);
    }
    for (std::int32_t i = position + n; i < count; ++i) {
        data[i - n] = data[i];
    }
    std::destroy_n(data + (count - n), n);
    count = static_cast<std::int16_t>(count - n);
}

} // namespace zo
