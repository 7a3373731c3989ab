#include "test/r250.hpp"

namespace zo {

namespace {

constexpr std::int32_t minstd_multiplier = 16807;   // 41A7h
constexpr std::int32_t minstd_modulus = 2147483647; // 7FFFFFFFh
constexpr std::int32_t schrage_quotient = 127773;   // modulus / multiplier, 1F31Dh
constexpr std::int32_t schrage_remainder = 2836;    // modulus mod multiplier, B14h
constexpr std::uint16_t partner_distance = 103;
constexpr std::uint16_t state_size = 250;

} // namespace

r250_state r250;

// Schrage's method keeps every intermediate value inside signed 32 bits.
std::uint16_t minstd_next(std::int32_t& seed) {
    const std::int32_t hi = seed / schrage_quotient;
    const std::int32_t lo = seed % schrage_quotient;
    const std::int32_t t = minstd_multiplier * lo - schrage_remainder * hi;
    seed = t > 0 ? t : t + minstd_modulus;
    return static_cast<std::uint16_t>(seed % 65536);
}

void r250_init(std::int32_t seed) {
    r250.index = 0;
    for (std::uint16_t& word : r250.words) {
        word = minstd_next(seed);
    }
    // Make the 16 words 3, 14, ... 168 linearly independent: word 11j + 3 gets bit 15 - j as its
    // top bit.
    std::uint16_t mask = 0xFFFF;
    std::uint16_t msb = 0x8000;
    for (int j = 0; j < 16; ++j) {
        std::uint16_t& word = r250.words[11 * j + 3];
        word = static_cast<std::uint16_t>((word & mask) | msb);
        mask = static_cast<std::uint16_t>(mask >> 1);
        msb = static_cast<std::uint16_t>(msb >> 1);
    }
}

std::uint16_t r250_next() {
    const std::uint16_t i = r250.index;
    const std::uint16_t j = i < state_size - partner_distance ? i + partner_distance
                                                              : i - (state_size - partner_distance);
    const std::uint16_t result = r250.words[i] ^= r250.words[j];
    r250.index = i == state_size - 1 ? 0 : i + 1;
    return result;
}

} // namespace zo
