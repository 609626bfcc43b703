// Keeping game time in step with real time, and presenting at most once a refresh: the real-time
// host's arithmetic for the window and the page alike, on milliseconds of a steady clock.
//
// Game time only moves through the game's own pauses (letTimePass). The game may run until real
// time reaches start + game time: a pass that came late is made up by the next waits being
// shorter, so lateness never shifts the passes that follow. Only a stall longer than kMaxLagMs (the
// process was stopped, the machine slept) is forgiven rather than raced through.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace karpo {

// Whole milliseconds from `nowMs` until `whenMs`, at least 1: what a host sleeps or waits for an event.
inline int millisecondsUntil(double whenMs, double nowMs) {
  return std::max(1, static_cast<int>(std::ceil(whenMs - nowMs)));
}

class GamePace {
 public:
  static constexpr double kMaxLagMs = 250;

  explicit GamePace(double startMs) : baseMs_(startMs) {}

  void advance(int milliseconds) {
    if (milliseconds > 0) gameMs_ += milliseconds;
  }
  std::int64_t gameTime() const { return gameMs_; }
  // The real time at which the game time is due.
  double deadline() const { return baseMs_ + static_cast<double>(gameMs_ - baseGameMs_) / speed_; }
  // After a stall, moves the start so that the deadline lies no more than kMaxLagMs behind `now`.
  void forgiveStall(double nowMs);
  // Game time stood still for this long (a page in a background tab): the deadlines move with it.
  void postpone(double milliseconds) { baseMs_ += milliseconds; }
  // From the game time reached on, game time runs `speed` times as fast as real time (a recorded
  // game watched faster or slower); the deadline reached stays where it is.
  void setSpeed(double speed) {
    baseMs_ = deadline();
    baseGameMs_ = gameMs_;
    speed_ = speed;
  }
  double speed() const { return speed_; }

 private:
  double baseMs_;  // the real time at which game time baseGameMs_ was due
  std::int64_t baseGameMs_ = 0;
  std::int64_t gameMs_ = 0;
  double speed_ = 1;
};

// At most one present per display refresh.
class PresentGate {
 public:
  explicit PresentGate(int refreshRate) { setRefreshRate(refreshRate); }

  // A rate of 0 or less (unknown) counts as 60 a second.
  void setRefreshRate(int refreshRate);
  double interval() const { return intervalMs_; }
  // The first moment at which the next present may happen.
  double nextSlot() const { return presented_ ? lastMs_ + intervalMs_ : 0; }
  bool open(double nowMs) const { return nowMs >= nextSlot(); }
  void presented(double nowMs) {
    lastMs_ = nowMs;
    presented_ = true;
  }

 private:
  double intervalMs_ = 1000.0 / 60;
  double lastMs_ = 0;
  bool presented_ = false;
};

}  // namespace karpo
