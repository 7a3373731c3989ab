// basic_vararray: the growable array that both array templates are, header and operations once.
// What differs between them (the block the heap gives, and how elements are made, copied, moved
// and destroyed in it) is the `Elements` policy: vararray.hpp for elements with constructors,
// plain_vararray.hpp for plain records.
#pragma once

#include "containers/element_block.hpp"
#include "except/error_classes.hpp"
#include "except/raise_site.hpp"
#include "zoheap/global.hpp"

#include <cstdint>

namespace zo {

// basic_vararray<T, Elements>: header fields in this order.
// - `data`: the element block (in simulated memory), owned by the array; null while it owns none,
//   that is before the first growth and after `clear`.
// - `count`: elements in use, slots 0 .. count - 1.
// - `capacity`: slots in the block, which is capacity * sizeof(T) bytes and at most 65535 (see
//   element_block for types aligned to more than 2 bytes).
// - `delta`: the growth step of this instance, 5.
// Invariant: 0 <= count <= capacity. Growth builds the new block completely before the header
// changes, so a failing allocation or element copy leaves the array as it was. An access outside
// 0 .. count - 1 raises range_error with the index at the site `Elements::read_access` or
// `Elements::modify_access`.
//
// `Elements` gives, as static functions over a block of slots:
// - `new_block(slots, from, n)`: the first slot of a new block of `slots` slots that holds copies
//   of the n elements at `from`; nothing is left allocated when it raises;
// - `destroy(first, n)`: ends the n elements at `first`;
// - `copy_in(data, count, from, n)`: copies n elements into the empty block, counting each;
// - `open_gap(data, count, position, n)`: n new slots at position in a block with room for them,
//   the elements behind moving up;
// - `close_gap(data, count, position, n)`: removes the n elements at position, the elements
//   behind moving down.
template <class T, class Elements> class basic_vararray {
    using slots = element_block<T>;

  public:
    T* data = nullptr;
    std::int16_t count = 0;
    std::int16_t capacity = 0;
    static constexpr std::int16_t delta = 5;

    explicit basic_vararray(std::int16_t initial = delta) { grow(initial); }
    basic_vararray(const basic_vararray& source) { *this = source; }
    ~basic_vararray() { zo::free(detach()); }
    basic_vararray& operator=(const basic_vararray& source);

    const T& operator[](std::int16_t i) const {
        check_index(i, Elements::read_access);
        return data[i];
    }
    T& operator[](std::int16_t i) {
        check_index(i, Elements::modify_access);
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
    // Ends the elements and releases the block; all three fields become zero.
    void clear() { zo::release_plain(detach()); }

  private:
    void check_index(std::int16_t i, const raise_site& site) const {
        if (i < 0 || i >= count) {
            throw range_error(i, site.module, site.line);
        }
    }
    // Ends the elements and empties the header; answers the block, now the caller's.
    void* detach() noexcept {
        Elements::destroy(data, count);
        void* block = slots::block_of(data);
        data = nullptr;
        count = 0;
        capacity = 0;
        return block;
    }
};

// Assigning an array to itself leaves it unchanged.
template <class T, class Elements>
basic_vararray<T, Elements>& basic_vararray<T, Elements>::operator=(const basic_vararray& source) {
    if (this == &source) {
        return *this;
    }
    clear();
    grow(source.count);
    Elements::copy_in(data, count, source.data, source.count);
    return *this;
}

template <class T, class Elements> void basic_vararray<T, Elements>::grow(std::int16_t n) {
    const std::int32_t need = std::int32_t{count} + n;
    if (need <= capacity) {
        return;
    }
    const std::int32_t stepped = std::int32_t{capacity} + delta;
    const std::int32_t new_capacity = stepped > need ? stepped : need;
    T* const first = Elements::new_block(new_capacity, data, count);
    Elements::destroy(data, count);
    void* const old = slots::block_of(data);
    data = first;
    capacity = static_cast<std::int16_t>(new_capacity);
    zo::release_plain(old);
}

template <class T, class Elements>
void basic_vararray<T, Elements>::insert(std::int16_t n, std::int16_t position) {
    if (position < 0 || position > count) {
        position = count;
    }
    grow(n);
    Elements::open_gap(data, count, position, n);
}

template <class T, class Elements>
void basic_vararray<T, Elements>::remove(std::int16_t n, std::int16_t position) {
    if (position < 0 || position > count - n) {
        position = static_cast<std::int16_t>(count - n);
    }
    Elements::close_gap(data, count, position, n);
}

} // namespace zo
