/*
 * Hands back a copy of the caller's registers and keeps no state.
 */
#include "machine/mouse.hpp"

namespace zo::machine {

mouse_registers mouse_interrupt(const mouse_registers& registers) {
    return registers;
}

} // namespace zo::machine
