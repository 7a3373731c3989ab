// vararray: the growable array for elements with constructors. Its block comes from the heap with
// the use comment "vararray", so a heap dump shows whose block it is; elements are constructed in
// place, copied with their copy constructor when the block moves, and moved inside the block by
// assignment.
#pragma once

#include "containers/basic_vararray.hpp"
#include "except/raise_site.hpp"
#include "zoheap/global.hpp"

#include <cstdint>
#include <memory>

namespace zo {

// The one use comment of every vararray block; the heap keeps this pointer, not a copy.
inline constexpr char vararray_comment[] = "vararray";

// The elements of a vararray, and its raise sites (VARARRAY, with the lines the user sees).
// Slots 0 .. count - 1 hold constructed elements, the slots from count up are raw memory. T needs
// a default and a copy constructor, assignment and a destructor.
template <class T> struct constructed_elements {
    static constexpr const char* module_name = "VARARRAY";
    // range_error: an index outside 0 .. count - 1, read-only access, then modifiable access.
    static constexpr raise_site read_access{module_name, raise_line{96}};
    static constexpr raise_site modify_access{module_name, raise_line{105}};

    static T* new_block(std::int32_t slot_count, const T* from, std::int16_t n) {
        using slots = element_block<T>;
        void* const block = allocate_commented(slots::bytes_for(slot_count), vararray_comment);
        T* const first = slots::slots_in(block);
        try {
            std::uninitialized_copy_n(from, n, first);
        } catch (...) {
            zo::free(block);
            throw;
        }
        return first;
    }
    static void destroy(T* first, std::int32_t n) noexcept { std::destroy_n(first, n); }
    // Each copy is counted as soon as it exists, so a failing copy leaves a valid array.
    static void copy_in(T* data, std::int16_t& count, const T* from, std::int16_t n) {
        for (std::int16_t i = 0; i < n; ++i) {
            std::construct_at(data + i, from[i]);
            ++count;
        }
    }
    // The new slots are value-initialised (types without a constructor: zeroed) and owned from
    // then on, before the elements behind move up by assignment.
    static void open_gap(T* data, std::int16_t& count, std::int16_t position, std::int16_t n) {
        const std::int16_t old_count = count;
        std::uninitialized_value_construct_n(data + old_count, n);
        count = static_cast<std::int16_t>(old_count + n);
        for (std::int32_t i = old_count - 1; i >= position; --i) {
            data[i + n] = data[i];
        }
    }
    static void close_gap(T* data, std::int16_t& count, std::int16_t position, std::int16_t n) {
        for (std::int32_t i = position + n; i < count; ++i) {
            data[i - n] = data[i];
        }
        std::destroy_n(data + (count - n), n);
        count = static_cast<std::int16_t>(count - n);
    }
};

// vararray<T>: basic_vararray's header and operations over constructed elements.
template <class T> using vararray = basic_vararray<T, constructed_elements<T>>;

} // namespace zo
