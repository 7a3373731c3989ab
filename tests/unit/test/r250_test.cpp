/*
 * Pins the exact number sequence of the generators, so a change in their arithmetic shows up as a
 * wrong value. The later tests share one global state, r250, and each calls r250_init first to
 * start from the same words.
 */
#include "test/r250.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zo {
namespace {

TEST(TestR250Test, MinimalStandardStepsFromSeedEleven) {
    std::int32_t seed = 11;
    const struct {
        std::int32_t seed;
        std::uint16_t low;
    } expected[] = {{184877, 0xD22D}, {959744092, 0x885C}, {669281627, 0x6D5B}};
    // The returned value is the lower half of the new seed: 184877 is 0x2D22D, so 0xD22D comes
    // back.
    for (const auto& e : expected) {
        EXPECT_EQ(minstd_next(seed), e.low);
        EXPECT_EQ(seed, e.seed);
    }
}

TEST(TestR250Test, InitSetsTheDiagonalBitsOfSixteenWords) {
    r250_init();
    EXPECT_EQ(r250.index, 0);
    EXPECT_EQ(r250.words[0], 0xD22D);
    EXPECT_EQ(r250.words[3] & 0x8000, 0x8000);
    EXPECT_EQ(r250.words[14] & 0xC000, 0x4000);
    EXPECT_EQ(r250.words[168], 1);
}

TEST(TestR250Test, FirstValuesAndRestart) {
    r250_init();
    EXPECT_EQ(r250_next(), 3856);
    EXPECT_EQ(r250_next(), 34480);
    EXPECT_EQ(r250_next(), 47115);
    r250_init();
    EXPECT_EQ(r250_next(), 3856);
}

TEST(TestR250Test, IndexWrapsAfter250DrawsAndPartnersWithWord103) {
    r250_init();
    for (int i = 0; i < 249; ++i) {
        r250_next();
    }
    EXPECT_EQ(r250.index, 249);
    // The partner index wraps as well: 249 + 103 - 250 = 102.
    const std::uint16_t expected = r250.words[249] ^ r250.words[102];
    EXPECT_EQ(r250_next(), expected);
    EXPECT_EQ(r250.index, 0);
    const std::uint16_t next = r250.words[0] ^ r250.words[103];
    EXPECT_EQ(r250_next(), next);
}

} // namespace
} // namespace zo
