// The game's 24-bit linear congruential generator, worked in single precision.
#include "core/random.h"

#include <cstring>

namespace karpo {

float RandomGenerator::nextRandom() {
  state_ =
      static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * kMultiplier + kIncrement) % kModulus);
  // Every quotient of a 24-bit number by 2^24 is exact in single precision.
  return static_cast<float>(state_) / static_cast<float>(kModulus);
}

void RandomGenerator::seedRandom(double seed) {
  std::uint64_t bits;
  std::memcpy(&bits, &seed, sizeof bits);
  const auto w2 = static_cast<std::uint32_t>(bits >> 32 & 0xFFFF);
  const auto w3 = static_cast<std::uint32_t>(bits >> 48 & 0xFFFF);
  state_ = ((w2 ^ w3) << 8) | (state_ & 0xFF);
}

int RandomGenerator::drawInRange(int n) {
  const float r = nextRandom();
  const float drawn = r * static_cast<float>(n) + 1.0f;
  // Positive, so truncation is the floor. The sum is rounded to single precision as the game works
  // it: for the game's ranges 3 and 30 the largest r still gives n (for n = 1 it would give 2).
  return static_cast<int>(drawn);
}

float RandomGenerator::secondsSinceMidnight(const TimeOfDay& time) {
  const auto hundredths =
      static_cast<float>(((time.hour * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths);
  return hundredths / 100.0f;
}

}  // namespace karpo
