// The routing of every allocation of the program to the one global heap.
//
// `malloc` (with the comment "old-style malloc()"), `free`, the plain object allocation and release
// that stand for the global operators, and the allocation that attaches a use comment. Requests are
// 16-bit byte counts on the PC: a request above 65535 bytes raises memory_error instead of being
// cut to 16 bits, with the size of the block it would take, as the heap's own does. Allocation
// never answers null: it raises memory_error, or memory_failure EmptyList when the node table is
// full. Only `free` swallows errors.
#pragma once

#include "zoheap/heap_options.hpp"
#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <new>
#include <utility>

namespace zo {

extern zoheap global_heap;

// What ZOHEAP_OPTIONS asked of the global heap at start-up and built it with; the defaults when
// it was unset.
const heap_settings& global_heap_settings() noexcept;

void* malloc(std::size_t n);
void free(void* p) noexcept;
void* allocate_plain(std::size_t n);                          // the global operator new(n)
void release_plain(void* p);                                  // the global operator delete(p)
void* allocate_commented(std::size_t n, const char* comment); // operator new(n, comment)

// Creates an object in a commented block, and destroys one made by it or by allocate_plain.
template <class T, class... Args> T* create_commented(const char* comment, Args&&... args) {
    static_assert(alignof(T) <= 2, "heap blocks are 2-byte aligned");
    void* block = allocate_commented(sizeof(T), comment);
    try {
        return ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        free(block);
        throw;
    }
}
template <class T> void destroy(T* object) {
    if (object != nullptr) {
        object->~T();
        release_plain(object);
    }
}

} // namespace zo

// The commented allocation as a placement form of the allocation operator: new ("vararray") T.
void* operator new(std::size_t n, const char* comment);
void operator delete(void* p, const char* comment) noexcept;
