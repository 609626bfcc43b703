// The page: the game's display drawn on the page's canvas, keys from the page's key events,
// game time in step with the browser's clock.
//
// The game's loops run as they are: a wait gives the browser its turn (Asyncify unwinds the game's
// stack into the browser's event loop and winds it back when the time is up).
//
// The page is a platform of the real-time host (host/shared/real_time_host.h), which decides the
// pace, when to draw, when keys reach the game and the cursor's blink, as for the window: a screen
// that only waits for a key sleeps until one comes, and a page in a background tab stops game time.
// The page gives it the browser's clock, its key events, a sleep until the next one, the canvas and
// whether the tab is hidden.
//
// The test build's page may have "?stepped" in its address: then the game runs in virtual time
// (stepped_host.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/shared/real_time_host.h"

namespace karpo {

class WebPlatform : public RealTimePlatform {
 public:
  // Attaches the real-time host to the display.
  explicit WebPlatform(Display& display);

  RealTimeHost& realTime() { return host_; }

  // ---- the real-time host's platform
  double now() override;
  std::vector<PlatformEvent> takeEvents() override;
  void waitForEvent(std::optional<double> untilMs) override;
  void present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) override;
  TimeOfDay localTime() override;
  bool hidden() override;
  // The page's status line says how a recording watched stands, and the notices.
  void showReplay(const ReplayState& state) override;
  void showNotice(const std::string& words) override;
  // A snapshot line's picture is shown at once and the page told (the browser tests compare it
  // with the headless runner's).
  void replaySnapshot(const std::string& name) override;

 private:
  // One of the window's own keys (F10, Shift+F10, F11), which the page does as the window does.
  void command(ViewCommand command);

  std::vector<std::uint8_t> rgba_;  // the canvas's bytes
  RealTimeHost host_;
};

}  // namespace karpo
