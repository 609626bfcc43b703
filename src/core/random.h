// All chance in the game: a 24-bit linear congruential generator seeded from the time of day at each
// game start, worked in single precision.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace karpo {

class RandomGenerator {
 public:
  static constexpr std::uint32_t kStartState = 327680;  // 5 x 65536
  static constexpr std::uint32_t kMultiplier = 16598013;
  static constexpr std::uint32_t kIncrement = 12820163;
  static constexpr std::uint32_t kModulus = 1u << 24;

  // Advances the state and returns state / 2^24, in [0, 1).
  float nextRandom();
  // Bits 8..23 of the state become w2 XOR w3 of the seed's 64-bit double form; bits 0..7 stay.
  void seedRandom(double seed);
  // floor(nextRandom() x n + 1) in single precision: 1..n.
  int drawInRange(int n);
  // (((h x 60 + m) x 60 + s) x 100 + hundredths) / 100 in single precision.
  static float secondsSinceMidnight(const TimeOfDay& time);

  std::uint32_t state() const { return state_; }
  void setState(std::uint32_t state) { state_ = state % kModulus; }

 private:
  std::uint32_t state_ = kStartState;
};

}  // namespace karpo
