// The R250 shift-register generator (each new word is the exclusive or of the words 250 and 103
// places back), its 250-word state filled from the minimal standard congruential generator
// started at a seed: the fixed seed 11 unless the caller gives another, so that every run with
// the same seed draws the same sequence.
#pragma once

#include <cstdint>

namespace zo {

// r250: the state words and the index (0..249) of the word produced next.
struct r250_state {
    std::uint16_t words[250];
    std::uint16_t index;
};

extern r250_state r250;

// Advances the seed (kept in 1..2147483646) by s = 16807 * s mod 2147483647 and answers its low
// 16 bits.
std::uint16_t minstd_next(std::int32_t& seed);
// The congruential generator's seed of every run that names none.
inline constexpr std::int32_t r250_fixed_seed = 11;

// Fills the state from `seed` (1..2147483646, the generator's states, taken as they are).
void r250_init(std::int32_t seed = r250_fixed_seed);
std::uint16_t r250_next();

} // namespace zo
