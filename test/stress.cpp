#include "test/stress.hpp"

#include "machine/console.hpp"
#include "otherlib/lngfile.hpp"
#include "test/break_hook.hpp"
#include "test/r250.hpp"
#include "test/texts.hpp"
#include "zoheap/global.hpp"

#include <cstdint>

namespace zo {

namespace {

constexpr const char* original_comment = "original";
constexpr const char* use_comment = "this is a use comment";
constexpr std::uint16_t first_size_range = 100;
constexpr std::uint16_t stress_size_range = 200;
constexpr std::uint16_t comment_odds = 15;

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

// The next dump's iteration is kept instead of a remainder per iteration; past the last count
// there is none (no_iteration_limit is never reached by `done`).
void stress_loop(zoheap& heap, std::uint64_t limit, stress_report& report, std::uint64_t every) {
    std::uint64_t done = 0;
    std::uint64_t next_dump = every == 0 ? no_iteration_limit : 0;
    try {
        for (;; ++done) {
            if (take_break_flag() != 0 || done == limit) {
                return;
            }
            if (done == next_dump) {
                report.dump(heap, dump_moment::iteration, done);
                next_dump = every <= no_iteration_limit - done ? done + every : no_iteration_limit;
            }
            replace_one(heap);
        }
    } catch (...) {
        // The program's snapshot: global_heap, where all its blocks live, whatever heap ran here.
        report.dump(global_heap, dump_moment::error, done);
        throw;
    }
}

void report_location(const error& e) {
    machine::console_printf(location_format, location_marker, e.file, e.line);
}

bool run_stress_test(stress_report& report, const stress_run& run) {
    report.ruler();
    r250_init(run.seed);
    try {
        break_hook hook;
        load_texts(run.language, run.lng_path);
        report.dump(global_heap, dump_moment::start, 0);
        fill_test_blocks();
        stress_loop(global_heap, run.limit, report, run.every);
        release_test_blocks();
        report.dump(global_heap, dump_moment::final, 0);
    } catch (const error& e) {
        report.caught_error(e);
        explain_load_error(e, run.language, run.lng_path);
        return true;
    } catch (...) {
        report.undiagnosed_error();
        return true;
    }
    return false;
}

} // namespace zo
