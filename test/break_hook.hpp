// The Ctrl-Break hook of the stress test: it points interrupt 1Bh at a handler that sets
// `break_flag`.
#pragma once

#include "console/break_flag.hpp"

namespace zo {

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
