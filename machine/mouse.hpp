// The mouse driver interrupt (33h) of the simulated PC, on which no mouse driver is installed.
//
// On a PC without a mouse driver the vector of 33h points to an IRET: every function comes back
// with the registers it was entered with. So function 0 (reset and status), entered with AX = 0,
// answers AX = 0, "no mouse driver", and a program that checks that answer asks nothing more;
// every other function answers its own inputs and has no effect.
#pragma once

#include <cstdint>

namespace zo::machine {

// The registers of a mouse driver call: AX the function, BX CX DX its arguments and results.
// A function that takes a far pointer in ES:DX (9, define graphics cursor: the masks) finds it in
// `es_dx`, and then `dx` is not used.
struct mouse_registers {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t cx;
    std::uint16_t dx;
    const void* es_dx;
};

mouse_registers mouse_interrupt(const mouse_registers& registers);

} // namespace zo::machine
