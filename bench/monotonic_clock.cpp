// The steady clock (Linux's CLOCK_MONOTONIC, the clock the X server stamps its events with) for the
// measuring script's small C programs, in nanoseconds.
#include <chrono>

extern "C" long long karpo_monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
