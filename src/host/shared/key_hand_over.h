// When the keys a real keyboard gave are handed to the game: the rule that lets a recorded game
// replay exactly.
//
// Keys are held from the moment they arrive; a poll that finds the game's queue empty receives all
// of them that are due at once. A key is due once the game's time has reached the moment it came
// (a host that slept through a key's coming catches up its polls first), or at once when the host
// gives no moments. A poll at a game time at which an earlier poll already found nothing receives
// nothing new: the keys then wait for the next game time. The headless runner reads a script line
// only at such a poll, and a `wait` counts from the game time of the poll that read it, so each key
// is taken at the same poll in the replay as in the window.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "display/display.h"

namespace karpo {

class KeyHandOver {
 public:
  // A screen that polls on and on without letting time pass would never get its keys: after this
  // many polls at one game time they are handed over anyway.
  static constexpr int kPatientPolls = 1000;

  static constexpr double kAlwaysDue = -std::numeric_limits<double>::infinity();
  static constexpr double kNow = std::numeric_limits<double>::infinity();

  // A key that came at `arrivedMs` of the host's clock.
  void hold(KeyText key, double arrivedMs = kAlwaysDue) { held_.push_back({std::move(key), arrivedMs}); }
  bool holding() const { return !held_.empty(); }
  // A poll at `gameTime` found the display's queue empty; `dueMs` is the moment of the host's clock
  // that game time stands for: queues the keys that came by then.
  void atEmptyPoll(Display& display, std::int64_t gameTime, double dueMs = kNow);
  // Every key held, in order, taken out whatever its moment.
  std::vector<KeyText> takeAll();
  void clear() { held_.clear(); }

 private:
  struct Held {
    KeyText key;
    double arrivedMs;
  };
  std::deque<Held> held_;
  std::optional<std::int64_t> fruitlessPoll_;  // game time of a poll that received nothing
  int samePollTime_ = 0;                       // polls held back at that same game time
};

}  // namespace karpo
