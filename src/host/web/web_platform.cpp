// The page as a platform of the real-time host: its events, its clock, its canvas.
#include "host/web/web_platform.h"

#include <emscripten.h>

#include "host/shared/picture_layout.h"
#include "host/shared/player_words.h"
#include "host/web/web_keys.h"
#include "host/web/web_page.h"

// ---------------------------------------------------------------- the page's side (web/pre.js)
// clang-format off

// The oldest event the page has taken and the game not: 1 and its fields, or 0 when there is none.
// A key press has its key (karpo_page_key's answer) in `key`; typed text has 0 there and the text in
// `text`.
EM_JS(int, karpo_next_event,
      (int* key, char* text, int textCapacity, int* alt, int* shift, int* numLock, int* repeat, double* arrived),
      {
        const e = Module.karpo.events.shift();
        if (!e) return 0;
        HEAP32[key >> 2] = e.key || 0;
        stringToUTF8(e.text || "", text, textCapacity);
        HEAP32[alt >> 2] = e.alt ? 1 : 0;
        HEAP32[shift >> 2] = e.shift ? 1 : 0;
        HEAP32[numLock >> 2] = e.numLock ? 1 : 0;
        HEAP32[repeat >> 2] = e.repeat ? 1 : 0;
        HEAPF64[arrived >> 3] = e.t;
        return 1;
      });

// Sleeps until an event comes (a key, the tab hidden or shown again), or this long at most (less
// than 0: no limit).
EM_ASYNC_JS(void, karpo_sleep_until_event, (double ms), {
  if (Module.karpo.events.length) return;
  await new Promise((resolve) => {
    let timer = 0;
    const done = () => {
      if (timer) clearTimeout(timer);
      if (Module.karpo.wake === done) Module.karpo.wake = null;
      resolve();
    };
    Module.karpo.wake = done;
    if (ms >= 0) timer = setTimeout(done, ms);
  });
});

// The window's own keys, as the page has them.
EM_JS(void, karpo_toggle_fullscreen, (), { Module.karpo.toggleFullscreen(); });
EM_JS(void, karpo_toggle_aspect, (), { Module.karpo.toggleAspect(); });
EM_JS(void, karpo_toggle_scaling, (), { Module.karpo.toggleScaling(); });

EM_JS(int, karpo_page_hidden, (), { return document.hidden ? 1 : 0; });

// Puts the rectangle x, y, w, h of the picture (RGBA bytes, `width` x `height`) on the canvas.
EM_JS(void, karpo_put_picture, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h), {
  Module.karpo.putPicture(rgba, width, height, x, y, w, h);
});

EM_JS(void, karpo_local_time, (int* out), {
  const d = new Date();
  HEAP32[out >> 2] = d.getHours();
  HEAP32[(out >> 2) + 1] = d.getMinutes();
  HEAP32[(out >> 2) + 2] = Math.min(d.getSeconds(), 59);
  HEAP32[(out >> 2) + 3] = Math.floor(d.getMilliseconds() / 10);
});

// Where the picture goes on the page: the whole repeats of its columns and rows, its size on the
// screen, and whether the browser smooths the repeated picture down to it.
EM_JS(void, karpo_place_picture, (int columnRepeat, int rowRepeat, int width, int height, int smooth), {
  Module.karpo.placePicture({columnRepeat, rowRepeat, width, height, smooth : smooth != 0});
});

// A recording watched (watch.js): how it stands, and in what words; a snapshot line's picture shown.
EM_JS(void, karpo_replay_changed, (int watching, int paused, double speed, int ended, const char* words), {
  Module.karpo.replayChanged({watching : watching != 0, paused : paused != 0, speed, ended : ended != 0},
                             UTF8ToString(words));
});
EM_JS(void, karpo_replay_snapshot, (const char* name), { Module.karpo.replaySnapshot(UTF8ToString(name)); });
// Words for the player on the status line.
EM_JS(void, karpo_show_notice, (const char* words), { Module.karpo.status(UTF8ToString(words)); });

// clang-format on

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

void WebPlatform::showNotice(const std::string& words) { karpo_show_notice(words.c_str()); }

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

// ---------------------------------------------------------------- what the page asks of the game

extern "C" {

// Where the picture goes in a space of width x height screen pixels, as the window places it; the
// answer goes to the page's placePicture.
EMSCRIPTEN_KEEPALIVE void karpo_layout(int width, int height, int fourThree, int fit) {
  const karpo::PictureLayout layout =
      karpo::layoutPicture(width, height, fourThree ? karpo::Aspect::fourThree : karpo::Aspect::square,
                           fit ? karpo::Scaling::fit : karpo::Scaling::integer);
  karpo_place_picture(layout.scale, layout.rowRepeat, layout.width, layout.height, layout.smooth ? 1 : 0);
}

// A key press's key (the hosts' HostKey, as a number), by its key code: 0 (`other`) a key that types
// (it comes as text). The page queues the number, and the game takes it back in takeEvents.
EMSCRIPTEN_KEEPALIVE int karpo_page_key(const char* code) {
  return static_cast<int>(karpo::hostKeyOfCode(code));
}

// Whether the browser keeps this key too (its function keys), though it is the game's: `key` as
// karpo_page_key gives it.
EMSCRIPTEN_KEEPALIVE int karpo_browser_keeps(int key) {
  return karpo::browserKeepsKey(static_cast<karpo::HostKey>(key)) ? 1 : 0;
}
}
