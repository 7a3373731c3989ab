// The Ctrl-Break hook of the stress test and the flag it sets.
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

// break_hook: constructing it points interrupt 1Bh at the handler that sets `break_flag`,
// destroying it puts the earlier vector back. The earlier vector lives in one static slot, so only
// one hook may exist at a time.
class break_hook {
  public:
    break_hook();
    ~break_hook();
    break_hook(const break_hook&) = delete;
    break_hook& operator=(const break_hook&) = delete;
};

} // namespace zo
