// The page of your program's heap: record the global heap at moments you name, then write the
// page that heaptest --html writes, for any browser, and the map of --map.
#include <zoheap/views/heap_recorder.hpp>
#include <zoheap/zoheap/global.hpp>

#include <cstdio>

int main() {
    zo::heap_recorder& recorder = zo::global_recorder();
    recorder.record("at the start");
    void* entries[40];
    for (int i = 0; i < 40; ++i) {
        entries[i] = zo::allocate_commented(16 + i % 7 * 8, i % 2 == 0 ? "index entry" : "word");
    }
    recorder.record("forty entries");
    for (int i = 0; i < 40; i += 3) {
        zo::free(entries[i]);
    }
    recorder.record("every third released");
    if (!recorder.write_page("heap.html") || !recorder.write_map("heap.svg")) {
        std::printf("not written: %s\n", recorder.failure());
        return 1;
    }
    std::printf("%d moments recorded: heap.html and heap.svg\n",
                static_cast<int>(recorder.moments()));
    return 0;
}
