#include "machine/interrupts.hpp"

#include <atomic>
#include <csignal>

namespace zo::machine {

namespace {

std::atomic<interrupt_routine> vectors[256];
static_assert(std::atomic<interrupt_routine>::is_always_lock_free);

struct sigint_hook {
    bool installed = false;
    struct sigaction previous {};
};
sigint_hook ctrl_break_hook;

void on_sigint(int) {
    interrupt_frame frame{0, 0};
    if (interrupt_routine r = vectors[int_ctrl_break].load(std::memory_order_relaxed)) {
        r(frame);
    }
}

void follow_ctrl_break_vector(interrupt_routine r) {
    if (r != nullptr && !ctrl_break_hook.installed) {
        struct sigaction action {};
        action.sa_handler = on_sigint;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &ctrl_break_hook.previous);
        ctrl_break_hook.installed = true;
    } else if (r == nullptr && ctrl_break_hook.installed) {
        sigaction(SIGINT, &ctrl_break_hook.previous, nullptr);
        ctrl_break_hook.installed = false;
    }
}

} // namespace

interrupt_vector get_interrupt_vector(std::uint8_t number) {
    return {vectors[number].load(std::memory_order_relaxed)};
}

void set_interrupt_vector(std::uint8_t number, interrupt_vector vector) {
    vectors[number].store(vector.routine, std::memory_order_relaxed);
    if (number == int_ctrl_break) {
        follow_ctrl_break_vector(vector.routine);
    }
}

interrupt_frame raise_interrupt(std::uint8_t number, interrupt_frame frame) {
    if (interrupt_routine r = vectors[number].load(std::memory_order_relaxed)) {
        r(frame);
    }
    return frame;
}

} // namespace zo::machine
