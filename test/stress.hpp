// The heap stress test: fills a table of 300 blocks of random sizes from the global heap, replaces
// random blocks until Ctrl-Break, and dumps the heap at the start, every 1024 iterations, at the
// point of an error and at the end.
#pragma once

#include "except/error.hpp"
#include "zoheap/zoheap.hpp"

namespace zo {

inline constexpr int test_block_count = 300;

// test_blocks: entry i holds the user pointer most recently returned by the heap for slot i.
extern void* test_blocks[test_block_count];

// Replaces random blocks until the break flag is found set; lets every exception pass on after
// printing a snapshot line and a dump.
void stress_loop(zoheap& heap);

// Prints the byte 10h and the error's module and line.
void report_location(const error& e);

// The entry point's work: answers the exit status, 0.
int run_stress_test();

} // namespace zo
