#include "test/stress.hpp"

#include "machine/console.hpp"
#include "otherlib/lngfile.hpp"
#include "test/break_hook.hpp"
#include "test/r250.hpp"
#include "zoheap/global.hpp"

#include <cstdint>

namespace zo {

namespace {

constexpr const char* original_comment = "original";
constexpr const char* use_comment = "this is a use comment";
constexpr std::uint32_t dump_interval_mask = 1024 - 1;
constexpr std::uint16_t first_size_range = 100;
constexpr std::uint16_t stress_size_range = 200;
constexpr std::uint16_t comment_odds = 15;
constexpr char location_marker = 0x10; // a right-pointing triangle on the PC console

void fill_test_blocks() {
    for (void*& block : test_blocks) {
        block = global_heap.allocate(r250_next() % first_size_range);
        global_heap.set_comment(block, original_comment);
    }
}

void release_test_blocks() {
    for (void* block : test_blocks) {
        global_heap.release(block);
    }
}

// One replacement: release a random slot's block, allocate a new one of random size there, and
// comment it one time in fifteen. The draws always come in the order slot, size, comment test.
void replace_one(zoheap& heap) {
    const auto i = static_cast<std::uint16_t>(r250_next() % test_block_count);
    heap.release(test_blocks[i]);
    test_blocks[i] = heap.allocate(r250_next() % stress_size_range);
    if (r250_next() % comment_odds == 0) {
        heap.set_comment(test_blocks[i], use_comment);
    }
}

} // namespace

void* test_blocks[test_block_count];

// The counter is the PC's 32-bit count: it wraps instead of overflowing, and prints as signed.
void stress_loop(zoheap& heap, std::uint64_t limit) {
    std::uint32_t counter = 0;
    try {
        for (std::uint64_t done = 0;; ++counter, ++done) {
            if (take_break_flag() != 0 || done == limit) {
                return;
            }
            if ((counter & dump_interval_mask) == 0) {
                machine::console_printf("\nafter %ld iterations\n",
                                        static_cast<long>(static_cast<std::int32_t>(counter)));
                heap.dump();
            }
            replace_one(heap);
        }
    } catch (...) {
        machine::console_printf("snapshot at point of error:  %ld iterations\n",
                                static_cast<long>(static_cast<std::int32_t>(counter)));
        global_heap.dump();
        throw;
    }
}

void report_location(const error& e) {
    machine::console_printf("%cerror report:  program location %s(%d)\n", location_marker, e.file,
                            e.line);
}

int run_stress_test(std::uint64_t limit) {
    machine::console_printf("12345678901234567890\n");
    r250_init();
    try {
        break_hook hook;
        load_error_texts();
        global_heap.dump();
        fill_test_blocks();
        stress_loop(global_heap, limit);
        release_test_blocks();
        global_heap.dump();
    } catch (const error& e) {
        report_location(e);
        machine::console_printf("error caught in test block\n%s\n", e.text());
    } catch (...) {
        machine::console_printf("undiagnosed error\n");
    }
    return 0;
}

} // namespace zo
