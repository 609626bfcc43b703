// The game's random generator.
#include <gtest/gtest.h>

#include "core/random.h"

namespace karpo {
namespace {

// Pins the generator to known values, from the raw state sequence through seeding and clock
// conversion to the numbers drawn. States are compared as integers and floats are derived from
// them, so changed step arithmetic shows up in the state. No test shares a generator with another.
TEST(Random, FirstValuesFromTheStartState) {
  RandomGenerator g;
  EXPECT_EQ(g.state(), 327680u);
  const std::uint32_t states[] = {11837123, 8949370, 9722709};
  const float values[] = {0.7055475f, 0.5334240f, 0.5795186f};
  for (int i = 0; i < 3; ++i) {
    const float r = g.nextRandom();
    EXPECT_EQ(g.state(), states[i]) << i;
    EXPECT_FLOAT_EQ(r, values[i]) << i;
    // A 24-bit state fits a float's significand and dividing by 2^24 only shifts the exponent, so
    // exact equality holds.
    EXPECT_EQ(r, static_cast<float>(states[i]) / 16777216.0f) << "r is exact";
  }
}

struct SeedCase {
  double seed;
  std::uint32_t state;
  float firstR;
  int hand;
  int roll;
};

class Seeding : public ::testing::TestWithParam<SeedCase> {};

TEST_P(Seeding, AtTheFirstStart) {
  const SeedCase& c = GetParam();
  RandomGenerator g;
  g.seedRandom(c.seed);
  EXPECT_EQ(g.state(), c.state);
  // Copies taken before the first draw let all three checks use the same r: 0.7641413 x 30 is
  // about 22.9, giving roll 23.
  RandomGenerator forHand = g, forRoll = g;
  EXPECT_FLOAT_EQ(g.nextRandom(), c.firstR);
  EXPECT_EQ(forHand.drawInRange(3), c.hand);
  EXPECT_EQ(forRoll.drawInRange(30), c.roll);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Seeding,
                         ::testing::Values(SeedCase{0.0, 0, 0.7641413f, 3, 23},
                                           SeedCase{43200.5, 0x58F500, 0.7998011f, 3, 24}));

TEST(Random, SeedingKeepsTheLowEightBits) {
  RandomGenerator g;
  g.setState(0xABCDEF);
  g.seedRandom(43200.5);
  // The seed supplies 0x58F5 and the old state's last byte, 0xEF, survives.
  EXPECT_EQ(g.state(), 0x58F5EFu);
  RandomGenerator h;
  h.setState(0xABCD01);
  h.seedRandom(43200.5);
  EXPECT_NE(h.state(), g.state()) << "the same seed meets different low bits";
}

TEST(Random, TheClockReadingInSeconds) {
  EXPECT_EQ(RandomGenerator::secondsSinceMidnight({12, 0, 0, 50}), 43200.5f);
  EXPECT_EQ(RandomGenerator::secondsSinceMidnight({0, 0, 0, 0}), 0.0f);
  EXPECT_EQ(RandomGenerator::secondsSinceMidnight({23, 59, 59, 99}), 8639999.0f / 100.0f);
}

TEST(Random, DrawInRangeAtTheEdgesOfR) {
  // The state before a step that gives state 0, and one that gives 2^24 - 1.
  auto stateBefore = [](std::uint32_t wanted) {
    // The multiplier is odd, so the step is a bijection of the 24-bit states; invert it.
    std::uint32_t inverse = 1;
    // Each round doubles the correct low bits, 1 to 32 in five rounds, which covers the 24 needed.
    for (int i = 0; i < 5; ++i) inverse *= 2 - RandomGenerator::kMultiplier * inverse;
    // Unsigned wraparound does no harm here, because 2^24 divides 2^32.
    return ((wanted - RandomGenerator::kIncrement) * inverse) % RandomGenerator::kModulus;
  };
  for (int n : {1, 3, 30}) {
    RandomGenerator g;
    g.setState(stateBefore(0));
    EXPECT_EQ(g.drawInRange(n), 1) << n;
    EXPECT_EQ(g.state(), 0u);
  }
  // The game's two ranges. (For n = 1 the sum r + 1 rounds up to 2 in single precision.)
  for (int n : {3, 30}) {
    RandomGenerator g;
    // The largest state puts r just below 1, which must still draw n and not n + 1.
    g.setState(stateBefore(RandomGenerator::kModulus - 1));
    EXPECT_EQ(g.drawInRange(n), n) << n;
    EXPECT_EQ(g.state(), RandomGenerator::kModulus - 1);
  }
}

TEST(Random, EveryNumberOfARangeComesUp) {
  RandomGenerator g;
  int seen[31] = {};
  for (int i = 0; i < 3000; ++i) {
    const int k = g.drawInRange(30);
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 30);
    ++seen[k];
  }
  // An even spread would be 100 draws per number; the fixed start state makes the counts
  // repeatable.
  for (int k = 1; k <= 30; ++k) EXPECT_GT(seen[k], 50) << k;
}

}  // namespace
}  // namespace karpo
