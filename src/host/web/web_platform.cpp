// The page as a platform of the real-time host: its events, its clock, its canvas.
#include "host/web/web_platform.h"

#include <emscripten.h>

#include "host/shared/picture_layout.h"
#include "host/shared/player_words.h"
#include "host/web/page_bridge.h"
#include "host/web/web_keys.h"
#include "host/web/web_page.h"

namespace karpo {

namespace {

std::uint32_t toRgba(std::uint32_t argb) {
  // 0xAARRGGBB to the canvas's bytes R, G, B, A (a little-endian word 0xAABBGGRR).
  return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

}  // namespace

WebPlatform::WebPlatform(Display& display)
    : rgba_(static_cast<std::size_t>(kPagePixels) * 4), host_(display, *this) {}

double WebPlatform::now() { return emscripten_get_now(); }

std::vector<PlatformEvent> WebPlatform::takeEvents() {
  std::vector<PlatformEvent> events;
  char text[256];
  int key = 0, alt = 0, shift = 0, numLock = 0, repeat = 0;
  double arrived = 0;
  while (karpo_next_event(&key, text, sizeof text, &alt, &shift, &numLock, &repeat, &arrived) != 0) {
    if (key == 0) {
      events.push_back(PlatformEvent::typed(text, arrived));
      continue;
    }
    const KeyPress press =
        mapHostKey(static_cast<HostKey>(key), {alt != 0, shift != 0, numLock != 0}, repeat != 0);
    if (press.key) events.push_back(PlatformEvent::pressed(*press.key, arrived));
    command(press.command);
  }
  return events;
}

void WebPlatform::waitForEvent(std::optional<double> untilMs) {
  karpo_sleep_until_event(untilMs ? millisecondsUntil(*untilMs, now()) : -1.0);
}

bool WebPlatform::hidden() { return karpo_page_hidden() != 0; }

TimeOfDay WebPlatform::localTime() {
  int t[4];
  karpo_local_time(t);
  return {t[0], t[1], t[2], t[3]};
}

void WebPlatform::command(ViewCommand command) {
  switch (command) {
    case ViewCommand::toggleFullscreen: karpo_toggle_fullscreen(); break;
    case ViewCommand::toggleAspect: karpo_toggle_aspect(); break;
    case ViewCommand::toggleScaling: karpo_toggle_scaling(); break;
    case ViewCommand::none:
    case ViewCommand::savePicture:  // F12 stays the browser's: its own tools can save the picture
    case ViewCommand::toggleClip:   // and record the screen
      break;
  }
}

void WebPlatform::showReplay(const ReplayState& state) {
  karpo_replay_changed(state.watching ? 1 : 0, state.paused ? 1 : 0, state.speed, state.ended ? 1 : 0,
                       replayWords(state).c_str());
}

void WebPlatform::showNotice(const std::string& words) { karpo_status(words.c_str()); }

void WebPlatform::replaySnapshot(const std::string& name) {
  host_.presentNow();
  karpo_replay_snapshot(name.c_str());
}

void WebPlatform::present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) {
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
