// The browser host: the game's display drawn on the page's canvas, keys from the page's key events,
// game time in step with the browser's clock, the records file kept in the browser's storage.
//
// The game's loops run as they are: a wait gives the browser its turn (Asyncify unwinds the game's
// stack into the browser's event loop and winds it back when the time is up).
//
// Two ways to run:
//   - play: real time. A screen that only waits for a key (idleUntilKey) sleeps until the next key
//     comes, and then catches up the polls it slept through in game time (each key goes to the first
//     poll at or after the moment it came), so an idle page does not wake at all. A page in a
//     background tab stops game time and goes on where it was.
//   - stepped (the page's address has "?stepped"): virtual time like the headless runner's. At a
//     poll that finds the queue empty once the current step has run out, the host draws the picture
//     and waits for the page's next step: the keys that came meanwhile are queued at once and the
//     step's milliseconds of game time pass before the next poll ends it. A browser test plays a key
//     script this way with real key events and compares each picture with the headless runner's.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "display/composer.h"
#include "display/display.h"
#include "host/shared/key_hand_over.h"
#include "host/shared/window_pacing.h"

namespace karpo {

struct WebOptions {
  bool stepped = false;
  std::optional<TimeOfDay> clock;  // the time of day at the first game start; none: the browser's
};

class WebHost : public DisplayHost {
 public:
  WebHost(Display& display, const WebOptions& options);
  ~WebHost() override;

  void fetchKeys(Display& display) override;
  void letTimePass(Display& display, int milliseconds) override;
  void idleUntilKey(Display& display, int milliseconds) override;
  TimeOfDay timeOfDay() override;

  // Draws what changed since the last drawing.
  void draw();
  std::int64_t gameTime() const { return pace_.gameTime(); }
  const Display& display() const { return display_; }

 private:
  struct HeldKey {
    KeyText key;
    double arrivedMs;  // the page's clock
  };
  // The page's key events since the last call, mapped to the game's keys.
  void takeEvents();
  void drawIfDue(double nowMs);
  bool stale() const { return display_.changes() != drawnChanges_ || cursorNow() != shownCursor_; }
  // The typed line's cursor as it stands at this game time.
  TextCursorMark cursorNow() const;
  void waitWhileHidden();

  Display& display_;
  WebOptions options_;
  GamePace pace_;
  PresentGate gate_{60};
  std::deque<HeldKey> arriving_;               // keys not yet due in game time
  KeyHandOver handOver_;                       // keys due, until a poll takes them
  std::int64_t stepEnd_ = 0;                   // stepped: game time at which the step runs out
  std::uint64_t drawnChanges_ = ~std::uint64_t{0};
  TextCursorMark shownCursor_;  // the cursor as the kept picture has it
  std::vector<std::uint32_t> frame_;           // the composed picture, kept up to date tile by tile
  bool composed_ = false;
  std::vector<std::uint8_t> rgba_;             // the canvas's bytes
  std::optional<TimeOfDay> clockStart_;
};

}  // namespace karpo
