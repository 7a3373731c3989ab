#include "machine/interrupts.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <iterator>

namespace zo::machine {

namespace {

std::atomic<interrupt_routine> vectors[256];
static_assert(std::atomic<interrupt_routine>::is_always_lock_free);

// The host signals that stand for Ctrl-Break while vector 1Bh points at a routine: the terminal's
// Ctrl-C, a request to end (SIGTERM, as `timeout` or a service manager sends it) and the hang-up
// of a closed terminal. Only SIGINT is always taken: a SIGTERM or SIGHUP that the program was
// started ignoring (nohup) stays ignored.
constexpr int break_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t break_signal_count = std::size(break_signals);

// While `installed`, `routed[i]` tells whether break signal i enters the vector's routine, and
// `previous[i]` holds the disposition it had before; both are meaningless otherwise.
struct break_signal_hook {
    bool installed = false;
    std::array<bool, break_signal_count> routed{};
    std::array<struct sigaction, break_signal_count> previous{};
};
break_signal_hook ctrl_break_hook;

void on_break_signal(int) {
    interrupt_frame frame{0, 0};
    if (interrupt_routine r = vectors[int_ctrl_break].load(std::memory_order_relaxed)) {
        r(frame);
    }
}

bool keeps_its_disposition(int signal, const struct sigaction& previous) {
    return signal != SIGINT && previous.sa_handler == SIG_IGN;
}

void route_break_signals() {
    struct sigaction action {};
    action.sa_handler = on_break_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < break_signal_count; ++i) {
        sigaction(break_signals[i], nullptr, &ctrl_break_hook.previous[i]);
        ctrl_break_hook.routed[i] =
            !keeps_its_disposition(break_signals[i], ctrl_break_hook.previous[i]);
        if (ctrl_break_hook.routed[i]) {
            sigaction(break_signals[i], &action, nullptr);
        }
    }
    ctrl_break_hook.installed = true;
}

void restore_break_signals() {
    for (std::size_t i = 0; i < break_signal_count; ++i) {
        if (ctrl_break_hook.routed[i]) {
            sigaction(break_signals[i], &ctrl_break_hook.previous[i], nullptr);
        }
    }
    ctrl_break_hook.installed = false;
}

void follow_ctrl_break_vector(interrupt_routine r) {
    if (r != nullptr && !ctrl_break_hook.installed) {
        route_break_signals();
    } else if (r == nullptr && ctrl_break_hook.installed) {
        restore_break_signals();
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
