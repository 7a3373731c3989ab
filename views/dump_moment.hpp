// Which dump of a run a dump is: the moment every view of the run (text, statistics, JSON, the
// map, the page) names it by.
#pragma once

#include <cstdint>

namespace zo {

enum class dump_moment : std::uint8_t {
    start,     // the heap as loading the language file left it
    iteration, // every 1024 iterations of the stress loop, the first at 0
    error,     // the snapshot at the point of an error in the stress loop
    final,     // after the stress loop, the test blocks released
    record,    // a moment a program chose to record (zo::heap_recorder)
};

// The name of a moment as the JSON dump and the map give it: "start", "iteration", "error",
// "final", "record".
const char* moment_name(dump_moment moment) noexcept;

} // namespace zo
