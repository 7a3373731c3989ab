// The C interface's allocation calls over the global heap. Each is one operation for the checks
// as you go, so that a check that fails leaves the heap as it was before the call.
#include "capi/session.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/aligned.hpp"
#include "zoheap/global.hpp"
#include "zoheap/guards.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/node_edits.hpp"
#include "zoheap/resize.hpp"
#include "zoheap/zoheap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zo::c_interface {

namespace {

constexpr std::size_t largest_request = 0xFFFFFFFF; // the heap's sizes are 32-bit
constexpr std::int32_t largest_shown_size = 0x7FFFFFFF;

// The size as the heap takes it; one beyond 32 bits is refused as a request no region holds.
std::uint32_t request_size(std::size_t n) {
    if (n > largest_request) {
        raise_no_block(largest_shown_size);
    }
    return static_cast<std::uint32_t>(n);
}

void* allocate(std::size_t n, const char* comment) {
    void* p = global_heap.allocate(request_size(n));
    comment_new_block(global_heap, p, comment);
    return p;
}

// Moves the block at p to a new block of n bytes, with its comment and its bytes up to the
// smaller size (past its request, a block in use holds only its fence), and releases it; the heap
// is unchanged when the new block cannot be had.
void* move_block(void* p, std::uint32_t n) {
    const zoheap_node& old = global_heap.nodes[global_heap.node_of(p)];
    const std::uint32_t kept = std::min(user_bytes(old) - old.guard, n);
    void* moved = allocate(n, old.comment);
    machine::unchecked_copy(moved, p, kept);
    global_heap.release(p);
    return moved;
}

// zo_realloc's steps: in place when it can, else moved.
void* reallocate(void* p, std::size_t n) {
    if (p == nullptr) {
        return allocate(n, nullptr);
    }
    const std::uint32_t size = request_size(n);
    if (resize_in_place(global_heap, p, size)) {
        return p;
    }
    return move_block(p, size);
}

bool is_alignment(std::size_t a) {
    return a != 0 && (a & (a - 1)) == 0 && a <= largest_alignment;
}

} // namespace

} // namespace zo::c_interface

using zo::global_heap;
using zo::c_interface::serve;

void* zo_malloc(size_t n) noexcept {
    return serve("zo_malloc", static_cast<void*>(nullptr),
                 [&] { return zo::c_interface::allocate(n, nullptr); });
}

void* zo_calloc(size_t count, size_t size) noexcept {
    return zo_calloc_commented(count, size, nullptr);
}

void* zo_calloc_commented(size_t count, size_t size, const char* comment) noexcept {
    return serve("zo_calloc", static_cast<void*>(nullptr), [&] {
        std::size_t n = 0;
        if (__builtin_mul_overflow(count, size, &n)) {
            zo::raise_no_block(zo::c_interface::largest_shown_size);
        }
        void* p = zo::c_interface::allocate(n, comment);
        std::memset(p, 0, n);
        return p;
    });
}

void* zo_realloc(void* p, size_t n) noexcept {
    return serve("zo_realloc", static_cast<void*>(nullptr), [&] {
        return zo::as_one_operation(global_heap, [&] { return zo::c_interface::reallocate(p, n); });
    });
}

void* zo_realloc_commented(void* p, size_t n, const char* comment) noexcept {
    return serve("zo_realloc", static_cast<void*>(nullptr), [&] {
        return zo::as_one_operation(global_heap, [&] {
            void* sized = zo::c_interface::reallocate(p, n);
            zo::comment_new_block(global_heap, sized, comment);
            return sized;
        });
    });
}

void zo_free(void* p) noexcept {
    serve("zo_free", false, [&] {
        global_heap.release(p);
        return true;
    });
}

char* zo_strdup(const char* s) noexcept {
    return zo_strdup_commented(s, nullptr);
}

char* zo_strdup_commented(const char* s, const char* comment) noexcept {
    if (s == nullptr) {
        zo::machine::set_c_error(zo::machine::c_error::invalid_argument);
        return nullptr;
    }
    return serve("zo_strdup", static_cast<char*>(nullptr), [&] {
        const std::size_t n = std::strlen(s) + 1;
        auto* copy = static_cast<char*>(zo::c_interface::allocate(n, comment));
        std::memcpy(copy, s, n);
        return copy;
    });
}

void* zo_aligned_alloc(size_t alignment, size_t n) noexcept {
    return zo_aligned_alloc_commented(alignment, n, nullptr);
}

void* zo_aligned_alloc_commented(size_t alignment, size_t n, const char* comment) noexcept {
    if (!zo::c_interface::is_alignment(alignment)) {
        zo::machine::set_c_error(zo::machine::c_error::invalid_argument);
        return nullptr;
    }
    return serve("zo_aligned_alloc", static_cast<void*>(nullptr), [&] {
        return zo::allocate_aligned(global_heap, static_cast<std::uint32_t>(alignment),
                                    zo::c_interface::request_size(n), comment);
    });
}

void* zo_malloc_commented(size_t n, const char* comment) noexcept {
    return serve("zo_malloc_commented", static_cast<void*>(nullptr),
                 [&] { return zo::c_interface::allocate(n, comment); });
}

void zo_set_comment(void* p, const char* comment) noexcept {
    serve("zo_set_comment", false, [&] {
        global_heap.set_comment(p, comment);
        return true;
    });
}
