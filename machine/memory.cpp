/*
 * Gives the simulated memory its single storage.
 */
#include "machine/memory.hpp"

namespace zo::machine {

// Starts zeroed; the alignment keeps each segment's start 16-byte aligned on the host.
alignas(16) std::byte real_mode_memory[memory_size];

} // namespace zo::machine
