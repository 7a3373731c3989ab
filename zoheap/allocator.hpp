// The heap in the shapes the standard library takes: an allocator for its containers, and objects
// made in a commented block that a std::unique_ptr ends.
#pragma once

#include "zoheap/aligned.hpp"
#include "zoheap/global.hpp"
#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace zo {

// heap_allocator<T>: a standard allocator whose blocks lie in a zoheap heap, the global heap
// unless another is given, each with the use comment the allocator was made with (none by
// default), so that a container's blocks show in the dump as its own. Blocks are aligned for T
// (up to largest_alignment, see zoheap/aligned.hpp) and take any size the region holds. A request
// the heap cannot meet raises memory_error or memory_failure EmptyList, as the heap does; a
// release the heap refuses (its block damaged) ends the program through std::terminate, whose
// message is the refusal's report, for a deallocation cannot fail. Copies and rebound copies
// keep the heap and the comment; two allocators are equal when they use the same heap. The heap
// takes no lock: a container shared between threads is serialized by its users.
template <class T> class heap_allocator {
  public:
    using value_type = T;
    static_assert(alignof(T) <= largest_alignment, "a heap aligns its blocks to 16 bytes at most");

    heap_allocator() noexcept = default;
    explicit heap_allocator(const char* comment) noexcept : comment_(comment) {}
    explicit heap_allocator(zoheap& heap, const char* comment = nullptr) noexcept
        : heap_(&heap), comment_(comment) {}
    template <class U>
    heap_allocator(const heap_allocator<U>& other) noexcept
        : heap_(&other.heap()), comment_(other.comment()) {}

    T* allocate(std::size_t n) {
        if (n > max_size()) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(allocate_aligned(
            *heap_, alignof(T), static_cast<std::uint32_t>(n * sizeof(T)), comment_));
    }
    void deallocate(T* p, std::size_t) noexcept { heap_->release(p); }
    std::size_t max_size() const noexcept { return largest_block / sizeof(T); }

    zoheap& heap() const noexcept { return *heap_; }
    const char* comment() const noexcept { return comment_; }

    template <class U> bool operator==(const heap_allocator<U>& other) const noexcept {
        return heap_ == &other.heap();
    }

  private:
    static constexpr std::size_t largest_block = 0xFFFFFFFCu; // the heap's largest request

    zoheap* heap_ = &global_heap;
    const char* comment_ = nullptr;
};

// heap_deleter: ends an object of the global heap as zo::destroy does (its destructor, then the
// release of its block), for a std::unique_ptr.
struct heap_deleter {
    template <class T> void operator()(T* object) const noexcept { destroy(object); }
};

template <class T> using commented_ptr = std::unique_ptr<T, heap_deleter>;

// make_commented<T>(comment, args...): a T made from args in a block of the global heap with the
// use comment `comment`, aligned for T, owned by the answered pointer, which ends it. A block made
// by new ("comment") T is ended by zo::destroy the same way, never by delete: delete hands it to
// the host's allocator, which never made it.
template <class T, class... Args>
commented_ptr<T> make_commented(const char* comment, Args&&... args) {
    static_assert(alignof(T) <= largest_alignment, "a heap aligns its blocks to 16 bytes at most");
    void* block = allocate_aligned(global_heap, alignof(T), sizeof(T), comment);
    try {
        return commented_ptr<T>(::new (block) T(std::forward<Args>(args)...));
    } catch (...) {
        global_heap.release(block);
        throw;
    }
}

} // namespace zo
