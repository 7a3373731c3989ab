// The DOS critical-error handler, in two halves: at interrupt time a recording routine only notes
// the error and makes DOS fail the call; later, in ordinary program context, the file layer sees
// the note and asks its retry hook, by default the console prompt below, whether to repeat it.
#pragma once

#include "except/dos_state.hpp"

#include <cstdint>

namespace zo {

// The recording routine writes `critical_code` (except/dos_state.hpp).

// Points the critical-error vector (24h) at the recording routine. Nothing removes it again: DOS
// puts its own vector back when the program ends.
void install_critical_handler();

// The default retry hook: reports the error (the prompt title, the file's name, the critical code,
// the operation `message` (a "@%" key is looked up) and the choice), then waits for Enter (answers
// 1, retry) or Escape (answers 0, abort), ignoring every other key.
std::int16_t critical_prompt(const char* message, std::int16_t handle);

} // namespace zo
