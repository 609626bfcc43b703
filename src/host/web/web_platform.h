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
// The keys and the gamepads (the browser's Gamepad API, read by the page while a pad is connected and
// the game is on screen, handed over as the standard layout's numbers) reach the game through the
// player's controls (host/shared/player_input.h), the page's settings' key and pad lines.
//
// The test build's page may have "?stepped" in its address: then the game runs in virtual time
// (stepped_host.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "host/shared/controls.h"
#include "host/shared/player_input.h"
#include "host/shared/real_time_host.h"

namespace karpo {

class WebPlatform : public RealTimePlatform {
 public:
  // Attaches the real-time host to the display.
  explicit WebPlatform(Display& display);
  ~WebPlatform() override;
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  RealTimeHost& realTime() { return host_; }
  // The player's keys and pad buttons, from the page's settings: for this game and the next ones.
  static void setControls(const Controls& controls);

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
  void take(PlayerInput::Out& out, std::vector<PlatformEvent>& events);
  void padPointsAt(int slot);
  bool keyboardAsIs() { return host_.display().textCursorShown() || host_.replay().watching; }

  std::vector<std::uint8_t> rgba_;  // the canvas's bytes
  RealTimeHost host_;
  PlayerInput input_;
};

// The page's settings' key and pad lines (`key.ACTION = KEY`, `pad.BUTTON = ACTION`, one a line),
// read as karpo.conf's are, given to this game and the next: a sentence a line for each line not
// taken (not understood, or a key given to two actions), "" when all are.
std::string takeControlLines(std::string_view lines);

}  // namespace karpo
