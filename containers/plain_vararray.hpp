// plain_vararray: the growable array for plain records that move as raw bytes. Its block is a
// plain heap allocation without a use comment, holding default-constructed records in every slot.
#pragma once

#include "containers/basic_vararray.hpp"
#include "except/raise_site.hpp"
#include "zoheap/global.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace zo {

// The records of a plain_vararray, and its raise sites (VARARYS, with the lines the user sees).
// Every slot of the block holds a record, default-constructed (value-initialised, so records
// without a constructor start zeroed) when the block was made. T is trivially copyable: records
// move as bytes and are never destroyed.
template <class T> struct plain_records {
    static_assert(std::is_trivially_copyable_v<T>, "plain_vararray records move as raw bytes");

    static constexpr const char* module_name = "VARARYS";
    // range_error: an index outside 0 .. count - 1, read-only access, then modifiable access.
    static constexpr raise_site read_access{module_name, raise_line{107}};
    static constexpr raise_site modify_access{module_name, raise_line{116}};

    static T* new_block(std::int32_t slot_count, const T* from, std::int16_t n) {
        using slots = element_block<T>;
        void* const block = allocate_plain(slots::bytes_for(slot_count));
        T* const first = slots::slots_in(block);
        try {
            std::uninitialized_value_construct_n(first, slot_count);
        } catch (...) {
            zo::free(block);
            throw;
        }
        move(first, from, n);
        return first;
    }
    static void destroy(T*, std::int32_t) noexcept {}
    static void copy_in(T* data, std::int16_t& count, const T* from, std::int16_t n) noexcept {
        count = n;
        move(data, from, n);
    }
    // The new slots keep the bytes they held.
    static void open_gap(T* data, std::int16_t& count, std::int16_t position,
                         std::int16_t n) noexcept {
        move(data + position + n, data + position, count - position);
        count = static_cast<std::int16_t>(count + n);
    }
    static void close_gap(T* data, std::int16_t& count, std::int16_t position,
                          std::int16_t n) noexcept {
        move(data + position, data + position + n, count - position - n);
        count = static_cast<std::int16_t>(count - n);
    }

  private:
    static void move(T* to, const T* from, std::int32_t n) noexcept {
        if (n > 0) {
            std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(T));
        }
    }
};

// plain_vararray<T>: basic_vararray's header and operations over plain records.
template <class T> using plain_vararray = basic_vararray<T, plain_records<T>>;

} // namespace zo
