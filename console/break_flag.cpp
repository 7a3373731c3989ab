#include "console/break_flag.hpp"

namespace zo {

std::atomic<std::uint16_t> break_flag{0};

} // namespace zo
