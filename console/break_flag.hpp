// The Ctrl-Break flag: the one word that the Ctrl-Break handler sets and that long-running work
// polls (the stress loop, the language-file scanner).
#pragma once

#include <atomic>
#include <cstdint>

namespace zo {

// break_flag: 1 once Ctrl-Break was pressed and not yet seen. The interrupt handler stores 1; a
// reader takes the value and clears it in one exchange, so no press is lost between the two.
extern std::atomic<std::uint16_t> break_flag;
static_assert(std::atomic<std::uint16_t>::is_always_lock_free);

inline std::uint16_t take_break_flag() noexcept {
    return break_flag.exchange(0);
}

} // namespace zo
