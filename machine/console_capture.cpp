// Capture of the console's output, for tests: what would go to standard output is collected.
#include "machine/console.hpp"
#include "machine/console_internal.hpp"

#include <string>

namespace zo::machine {

using detail::out;

console_capture::console_capture() : previous_(out.capture) {
    console_flush();
    out.capture = &captured_;
}

console_capture::~console_capture() {
    console_flush();
    out.capture = previous_;
}

std::string console_capture::text() {
    console_flush();
    return captured_;
}

} // namespace zo::machine
