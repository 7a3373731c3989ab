// The heap stress test: fills a table of 300 blocks of random sizes from the global heap, replaces
// random blocks until Ctrl-Break, and dumps the heap at the start, every 1024 iterations (or as
// often as the run is told), at the point of an error and at the end.
#pragma once

#include "except/error.hpp"
#include "otherlib/lngfile.hpp"
#include "test/r250.hpp"
#include "test/text_report.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

inline constexpr int test_block_count = 300;

// test_blocks: entry i holds the user pointer most recently returned by the heap for slot i.
extern void* test_blocks[test_block_count];

// An iteration count that never ends the stress loop by itself.
inline constexpr std::uint64_t no_iteration_limit = UINT64_MAX;

// The stress loop's dump interval unless the run is given another.
inline constexpr std::uint64_t default_dump_interval = 1024;

// Replaces random blocks until the break flag is found set, or until `limit` iterations are done,
// which ends the loop at the same place as a break found then; every `every` iterations, the
// first at 0, `report` is given a dump (never with `every` 0). Lets every exception pass on after
// giving `report` the snapshot dump of the global heap.
void stress_loop(zoheap& heap, std::uint64_t limit = no_iteration_limit,
                 stress_report& report = text_output(),
                 std::uint64_t every = default_dump_interval);

// The first line of a caught error's report: the byte 10h, the error's module and line.
inline constexpr const char* location_format = "%cerror report:  program location %s(%d)\n";
inline constexpr char location_marker = 0x10; // a right-pointing triangle on the PC console

// Prints the byte 10h and the error's module and line.
void report_location(const error& e);

// stress_run: how a run of the stress test goes; the defaults are the program's own run.
// - `limit`, `every`: the loop ends after `limit` iterations at the latest and dumps every
//   `every` (stress_loop).
// - `seed`: the seed of the R250 sequence.
// - `language`, `lng_path`: the texts' language and the host path of their language file, null
//   for errors.lng on drive C: (load_texts).
struct stress_run {
    std::uint64_t limit = no_iteration_limit;
    std::uint64_t every = default_dump_interval;
    std::int32_t seed = r250_fixed_seed;
    const char* language = default_language;
    const char* lng_path = nullptr;
};

// The entry point's work as `run` says, everything shown through `report`; answers whether it
// reported an error (a caught one or the undiagnosed one).
bool run_stress_test(stress_report& report = text_output(), const stress_run& run = {});

} // namespace zo
