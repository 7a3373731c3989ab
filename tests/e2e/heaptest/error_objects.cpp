// A program that prints heaptest's JSON error object for each failure that carries facts, for the
// schema test: a refused pointer (a header overwritten from below, a second release of a held
// block), a check as you go that finds a damaged header, and each guard's finding (a fence, a
// fill, a free block's header) at the operation and by a check. Each failure is met on a heap of
// its own, in a block of the global heap; the planted writes are the heap's own unchecked ones,
// so a memory checker lets them pass. One JSON line per failure on standard output.
#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "test/json_report.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/own_heap.hpp"

#include <cstdint>
#include <functional>

namespace {

struct failure {
    zo::heap_guards guards;
    bool checked;
    // Plants the fault and answers the operation that meets it.
    std::function<std::function<void()>(zo::zoheap&)> plant;
};

// One byte written at p + offset, as a program's stray write would.
void write_at(void* p, std::int32_t offset, unsigned char byte) {
    zo::machine::unchecked_fill(static_cast<unsigned char*>(p) + offset, 1, byte);
}

void* commented(zo::zoheap& heap, std::uint32_t n, const char* comment) {
    void* p = heap.allocate(n);
    heap.set_comment(p, comment);
    return p;
}

// A write past the end of the block below over the header of the block above it.
std::function<void()> header_overwritten(zo::zoheap& heap) {
    void* code = commented(heap, 6, "code");
    void* next = commented(heap, 10, "next");
    write_at(code, 6, 'G');
    return [&heap, next] { heap.release(next); };
}

// A second release of a block the quarantine holds, another block allocated between.
std::function<void()> released_twice(zo::zoheap& heap) {
    void* first = commented(heap, 16, "first");
    heap.release(first);
    commented(heap, 16, "second");
    return [&heap, first] { heap.release(first); };
}

// The NUL of a 5-letter word past a block of 5, in its fence.
std::function<void()> fence_written(zo::zoheap& heap) {
    void* word = commented(heap, 5, "word");
    write_at(word, 5, 0);
    return [&heap, word] { heap.release(word); };
}

// A write into a released block, which the allocation that takes it again meets.
std::function<void()> written_after_release(zo::zoheap& heap) {
    void* record = commented(heap, 20, "record");
    heap.release(record);
    write_at(record, 3, 'x');
    return [&heap] { heap.allocate(20); };
}

// The NUL of a 4-letter text past a block of 4, into the header of the free block above it.
std::function<void()> free_header_written(zo::zoheap& heap) {
    void* code = commented(heap, 4, "code");
    void* next = commented(heap, 4, "next");
    heap.release(next);
    write_at(code, 4, 0);
    return [&heap] { heap.allocate(4); };
}

const failure failures[] = {
    {{}, false, header_overwritten},
    {{}, true, header_overwritten},
    {{0, false, 4}, false, released_twice},
    {{4, false, 0}, false, fence_written},
    {{0, true, 0}, false, written_after_release},
    {{0, true, 0}, true, written_after_release},
    {{0, true, 0}, false, free_header_written},
};

} // namespace

int main() {
    zo::json_report report;
    for (const failure& f : failures) {
        zo::own_heap heap(1024, 16, "error objects");
        heap.set_guards(f.guards);
        const std::function<void()> meet = f.plant(heap);
        heap.check_every(f.checked ? 1 : 0);
        try {
            meet();
            return 1;
        } catch (const zo::error& e) {
            report.caught_error(e);
        }
        heap.check_every(0);
    }
    return 0;
}
