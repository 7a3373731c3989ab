#include "test/break_hook.hpp"

#include "machine/interrupts.hpp"

namespace zo {

namespace {

machine::interrupt_vector earlier_vector{nullptr};

// Interrupt routine: only stores 1 in the flag; chains to nothing.
void ctrl_break_handler(machine::interrupt_frame&) noexcept {
    break_flag.store(1);
}

} // namespace

break_hook::break_hook() {
    earlier_vector = machine::get_interrupt_vector(machine::int_ctrl_break);
    machine::set_interrupt_vector(machine::int_ctrl_break, {ctrl_break_handler});
}

break_hook::~break_hook() {
    machine::set_interrupt_vector(machine::int_ctrl_break, earlier_vector);
}

} // namespace zo
