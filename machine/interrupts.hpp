// The interrupt vector table of the simulated PC (DOS functions 35h get vector, 25h set vector).
//
// A vector is an opaque value kept in the machine's own table; it names an interrupt routine that
// the machine enters with the registers the interrupt passes (`interrupt_frame`). The null vector
// is the BIOS's or DOS's built-in handling.
// - 1Bh (Ctrl-Break) stands on the host's SIGINT, and also on SIGTERM and SIGHUP, so that a
//   request to end or a closed terminal stops the program as Ctrl-Break does. Setting a non-null
//   vector installs one handler (sigaction, SA_RESTART) for the three that enters the routine;
//   a SIGTERM or SIGHUP ignored at that moment (as nohup leaves SIGHUP) stays ignored. Setting the
//   null vector back puts the dispositions that were in force before the first hook back. While
//   the vector is null the signals keep those dispositions (by default they end the process at
//   once). The routine runs in signal context: it may only store to lock-free atomics.
// - 24h (critical error) is entered by the machine's file services when a host call fails with an
//   error that stands for a hardware fault: `di` carries the DOS critical-error number in its low
//   byte and the routine answers in the low byte of `ax` (3 = fail the call).
#pragma once

#include <cstdint>

namespace zo::machine {

struct interrupt_frame {
    std::uint16_t ax;
    std::uint16_t di;
};

using interrupt_routine = void (*)(interrupt_frame&) noexcept;

struct interrupt_vector {
    interrupt_routine routine;
    friend bool operator==(const interrupt_vector&, const interrupt_vector&) = default;
};

inline constexpr std::uint8_t int_ctrl_break = 0x1B;
inline constexpr std::uint8_t int_critical_error = 0x24;

interrupt_vector get_interrupt_vector(std::uint8_t number);              // DOS 35h
void set_interrupt_vector(std::uint8_t number, interrupt_vector vector); // DOS 25h

// Enters the routine of a vector as the interrupt would; answers the frame it left.
interrupt_frame raise_interrupt(std::uint8_t number, interrupt_frame frame);

} // namespace zo::machine
