// The heap stress test: fills a table of 300 blocks of random sizes from the global heap, replaces
// random blocks until Ctrl-Break, and dumps the heap at the start, every 1024 iterations, at the
// point of an error and at the end.
#pragma once

#include "except/error.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

inline constexpr int test_block_count = 300;

// test_blocks: entry i holds the user pointer most recently returned by the heap for slot i.
extern void* test_blocks[test_block_count];

// An iteration count that never ends the stress loop by itself.
inline constexpr std::uint64_t no_iteration_limit = UINT64_MAX;

// Replaces random blocks until the break flag is found set, or until `limit` iterations are done,
// which ends the loop at the same place as a break found then; lets every exception pass on after
// printing a snapshot line and a dump.
void stress_loop(zoheap& heap, std::uint64_t limit = no_iteration_limit);

// Prints the byte 10h and the error's module and line.
void report_location(const error& e);

// The entry point's work, its stress loop ending after `limit` iterations at the latest: answers
// the exit status, 0.
int run_stress_test(std::uint64_t limit = no_iteration_limit);

} // namespace zo
