// The browser host: the page's events, its clock, its canvas.
#include "host/web/web_host.h"

#include <emscripten.h>

#include "host/shared/window_layout.h"
#include "host/web/page_bridge.h"
#include "host/web/web_page.h"

namespace karpo {

namespace {

std::uint32_t toRgba(std::uint32_t argb) {
  // 0xAARRGGBB to the canvas's bytes R, G, B, A (a little-endian word 0xAABBGGRR).
  return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

}  // namespace

WebHost::WebHost(Display& display)
    : rgba_(static_cast<std::size_t>(kPagePixels) * 4), host_(display, *this) {}

double WebHost::now() { return emscripten_get_now(); }

void WebHost::takeEvents(RealTimeHost& host) {
  char text[256];
  int key = 0, alt = 0, shift = 0, numLock = 0, repeat = 0;
  double arrived = 0;
  while (karpo_next_event(&key, text, sizeof text, &alt, &shift, &numLock, &repeat, &arrived) != 0) {
    if (key == 0) {
      host.textTyped(text, arrived);
    } else {
      host.keyPressed(static_cast<HostKey>(key), {alt != 0, shift != 0, numLock != 0}, repeat != 0, arrived);
    }
  }
}

void WebHost::waitForEvent(std::optional<double> untilMs) {
  karpo_sleep_until_event(untilMs ? millisecondsUntil(*untilMs, now()) : -1.0);
}

bool WebHost::hidden() { return karpo_page_hidden() != 0; }

TimeOfDay WebHost::localTime() {
  int t[4];
  karpo_local_time(t);
  return {t[0], t[1], t[2], t[3]};
}

void WebHost::command(WindowCommand command) {
  switch (command) {
    case WindowCommand::toggleFullscreen: karpo_toggle_fullscreen(); break;
    case WindowCommand::toggleAspect: karpo_toggle_aspect(); break;
    case WindowCommand::toggleScaling: karpo_toggle_scaling(); break;
    case WindowCommand::none:
    case WindowCommand::savePicture:  // F12 stays the browser's: its own tools can save the picture
    case WindowCommand::toggleClip:   // and record the screen
      break;
  }
}

void WebHost::replayChanged(const ReplayState& state) {
  karpo_replay_changed(state.watching ? 1 : 0, state.paused ? 1 : 0, state.speed, state.ended ? 1 : 0);
}

void WebHost::replaySnapshot(const std::string& name) {
  host_.presentNow();
  karpo_replay_snapshot(name.c_str());
}

void WebHost::replayFailed(const std::string& message) { karpo_replay_failed(message.c_str()); }

void WebHost::present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) {
  // The page's typing field follows the name line (no caret blinks while the game waits for a digit).
  showNameLine(host_.display().textCursorShown());
  // Only the rectangles that changed go to the canvas.
  static const std::vector<PictureRect> all{{0, 0, kPageWidth, kPageHeight}};
  auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
  for (const PictureRect& r : whole ? all : changed) {
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) out[y * kPageWidth + x] = toRgba(frame[y * kPageWidth + x]);
    karpo_put_picture(rgba_.data(), kPageWidth, kPageHeight, r.x, r.y, r.width, r.height);
  }
}

}  // namespace karpo
