// The console's order with the host's stdio: what the host program wrote to its standard output
// goes out before the console's next bytes.
#include "machine/console.hpp"
#include "machine/console_internal.hpp"

#include <cstdio>
#include <stdio_ext.h>

namespace zo::machine::detail {

// The host program's own standard output (C stdio, and iostreams synced with it, which share its
// buffer) goes out before the bytes the console is about to take. Whatever stdio holds was written
// after everything staged here, so the staged bytes go first. A capture leaves the host's output
// alone.
void hand_over_host_output() noexcept {
    if (out.capture == nullptr && __fpending(stdout) != 0) {
        console_flush();
        std::fflush(stdout);
    }
}

} // namespace zo::machine::detail

namespace zo::machine {

console_run::console_run() noexcept : outer_(!detail::out.in_run) {
    detail::hand_over_host_output();
    detail::out.in_run = true;
}

console_run::~console_run() {
    detail::out.in_run = !outer_;
}

} // namespace zo::machine
