#include "machine/interrupts.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace zo::machine {
namespace {

std::atomic<int> routine_entries{0};

void count_entry(interrupt_frame&) noexcept {
    routine_entries.fetch_add(1);
}

void earlier_handler(int) {}

// While vector 1Bh points at a routine, SIGINT, SIGTERM and SIGHUP enter it, except a SIGTERM or
// SIGHUP that was ignored before; setting the vector back restores what each signal had.
TEST(MachineInterruptsTest, CtrlBreakVectorTakesTheBreakSignalsUntilSetBack) {
    struct {
        int signal;
        void (*earlier)(int);
        bool enters_routine;
    } const cases[] = {
        {SIGINT, earlier_handler, true}, {SIGTERM, earlier_handler, true},
        {SIGHUP, earlier_handler, true}, {SIGINT, SIG_IGN, true},
        {SIGTERM, SIG_IGN, false},       {SIGHUP, SIG_IGN, false},
    };
    for (const auto& c : cases) {
        struct sigaction earlier {};
        earlier.sa_handler = c.earlier;
        struct sigaction original {};
        ::sigaction(c.signal, &earlier, &original);
        routine_entries = 0;

        set_interrupt_vector(int_ctrl_break, {count_entry});
        ::raise(c.signal);
        set_interrupt_vector(int_ctrl_break, {nullptr});

        struct sigaction after {};
        ::sigaction(c.signal, nullptr, &after);
        ::sigaction(c.signal, &original, nullptr);
        EXPECT_EQ(routine_entries, c.enters_routine ? 1 : 0) << c.signal;
        EXPECT_EQ(after.sa_handler, c.earlier) << c.signal;
    }
}

} // namespace
} // namespace zo::machine
