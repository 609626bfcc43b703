// The browser host: the page's events, the pace, the canvas, the records' storage.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "display/composer.h"
#include "core/pacing.h"
#include "host/shared/time_of_day.h"
#include "host/shared/key_mapping.h"
#include "host/shared/window_layout.h"
#include "core/pacing.h"

// ---------------------------------------------------------------- the page's side (web/pre.js)

// The next key event the page has taken, oldest first: 0 none, 1 a key press, 2 typed text.
EM_JS(int, karpo_next_event, (int* key, int* flags, double* arrived, char* text, int capacity), {
  const e = Module.karpo.events.shift();
  if (!e) return 0;
  HEAP32[key >> 2] = e.key || 0;
  HEAP32[flags >> 2] = (e.alt ? 1 : 0) | (e.numLock ? 2 : 0) | (e.repeat ? 4 : 0) | (e.shift ? 8 : 0);
  HEAPF64[arrived >> 3] = e.t;
  stringToUTF8(e.text || "", text, capacity);
  return e.text === undefined ? 1 : 2;
});

// Sleeps until a key event comes, or this long at most (less than 0: no limit). The game's own
// pauses sleep through emscripten_sleep; this one is for a screen that only waits for a key.
EM_ASYNC_JS(void, karpo_sleep_until_key, (double ms), {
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

// The host's commands: 1 full screen on or off, 2 the picture's shape, 3 fitted or whole scaling.
EM_JS(void, karpo_page_command, (int command), { Module.karpo.pageCommand(command); });

EM_JS(int, karpo_page_hidden, (), { return document.hidden ? 1 : 0; });

EM_ASYNC_JS(void, karpo_wait_visible, (), {
  await new Promise((resolve) => {
    const seen = () => {
      if (document.hidden) return;
      document.removeEventListener("visibilitychange", seen);
      resolve();
    };
    document.addEventListener("visibilitychange", seen);
    seen();
  });
});

// Stepped: tells the page that the game waits at this game time and returns the next step's length.
EM_ASYNC_JS(double, karpo_wait_step, (double gameTime), {
  return await Module.karpo.nextStep(gameTime);
});
EM_JS(void, karpo_step_keys, (int count), { Module.karpo.stepKeys(count); });

EM_JS(void, karpo_put_picture, (const std::uint8_t* rgba, int x, int y, int w, int h), {
  Module.karpo.putPicture(rgba, x, y, w, h);
});

EM_JS(void, karpo_local_time, (int* out), {
  const d = new Date();
  HEAP32[out >> 2] = d.getHours();
  HEAP32[(out >> 2) + 1] = d.getMinutes();
  HEAP32[(out >> 2) + 2] = Math.min(d.getSeconds(), 59);
  HEAP32[(out >> 2) + 3] = Math.floor(d.getMilliseconds() / 10);
});

namespace karpo {

namespace {

constexpr int kEventText = 2;

std::uint32_t toRgba(std::uint32_t argb) {
  // 0xAARRGGBB to the canvas's bytes R, G, B, A (a little-endian word 0xAABBGGRR).
  return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

}  // namespace

WebHost::WebHost(Display& display, const WebOptions& options)
    : display_(display), options_(options), pace_(emscripten_get_now()),
      frame_(kPagePixels), rgba_(static_cast<std::size_t>(kPagePixels) * 4) {
  display_.attachHost(this);
}

WebHost::~WebHost() { display_.attachHost(nullptr); }

void WebHost::takeEvents() {
  int key = 0, flags = 0;
  double arrived = 0;
  char text[256];
  for (int kind; (kind = karpo_next_event(&key, &flags, &arrived, text, sizeof text)) != 0;) {
    if (kind == kEventText) {
      for (KeyText& k : mapTypedText(text)) arriving_.push_back({std::move(k), arrived});
      continue;
    }
    const KeyPress press = mapHostKey(static_cast<HostKey>(key), {(flags & 1) != 0, (flags & 8) != 0, (flags & 2) != 0},
                                      (flags & 4) != 0);
    if (press.key) arriving_.push_back({*press.key, arrived});
    if (press.command == WindowCommand::toggleFullscreen) karpo_page_command(1);
    if (press.command == WindowCommand::toggleAspect) karpo_page_command(2);
    if (press.command == WindowCommand::toggleScaling) karpo_page_command(3);
    // F12 stays the browser's: its own tools can save the picture.
  }
}

void WebHost::fetchKeys(Display& display) {
  takeEvents();
  const std::int64_t now = pace_.gameTime();
  if (options_.stepped) {
    if (now < stepEnd_) return;
    draw();
    const double step = karpo_wait_step(static_cast<double>(now));
    takeEvents();
    karpo_step_keys(static_cast<int>(arriving_.size()));
    for (HeldKey& k : arriving_) display.queueKey(std::move(k.key));
    arriving_.clear();
    stepEnd_ = now + static_cast<std::int64_t>(step);
    return;
  }
  drawIfDue(emscripten_get_now());
  // A key is due at the first poll whose game time is not before the moment it came, so the polls
  // caught up after a sleep do not take it early.
  while (!arriving_.empty() && arriving_.front().arrivedMs <= pace_.deadline()) {
    handOver_.hold(std::move(arriving_.front().key));
    arriving_.pop_front();
  }
  handOver_.atEmptyPoll(display, now);
}

void WebHost::letTimePass(Display& display, int milliseconds) {
  pace_.advance(milliseconds);
  if (options_.stepped) return;
  waitWhileHidden();
  double now = emscripten_get_now();
  pace_.forgiveStall(now);
  for (;;) {
    if (display.quitRequested()) return;
    drawIfDue(now);
    const double deadline = pace_.deadline();
    if (now >= deadline) return;
    double wake = deadline;
    if (stale()) wake = std::min(wake, gate_.nextSlot());
    emscripten_sleep(static_cast<unsigned>(millisecondsUntil(wake, now)));
    now = emscripten_get_now();
  }
}

// Nothing changes on the screen until a key comes: the page sleeps until one does (or the picture
// is due), then the polls it slept through are caught up in game time, each key going to the first
// poll at or after the moment it came.
void WebHost::idleUntilKey(Display& display, int milliseconds) {
  // The typed line's cursor blinks with game time: the picture changes with no key.
  if (display.textCursorShown()) {
    letTimePass(display, milliseconds);
    return;
  }
  pace_.advance(milliseconds);
  if (options_.stepped) return;
  waitWhileHidden();
  double now = emscripten_get_now();
  for (;;) {
    if (display.quitRequested()) return;
    drawIfDue(now);
    const double deadline = pace_.deadline();
    if (now >= deadline) return;  // catching up after a sleep
    takeEvents();
    if (!arriving_.empty() || handOver_.holding())
      emscripten_sleep(static_cast<unsigned>(millisecondsUntil(deadline, now)));
    else if (stale())
      emscripten_sleep(static_cast<unsigned>(millisecondsUntil(gate_.nextSlot(), now)));
    else
      karpo_sleep_until_key(-1);
    waitWhileHidden();
    now = emscripten_get_now();
  }
}

void WebHost::waitWhileHidden() {
  if (!karpo_page_hidden()) return;
  draw();
  const double hiddenAt = emscripten_get_now();
  karpo_wait_visible();
  pace_.postpone(emscripten_get_now() - hiddenAt);
}

TimeOfDay WebHost::timeOfDay() {
  if (options_.clock) return clockAfter(*options_.clock, pace_.gameTime());
  int t[4];
  karpo_local_time(t);
  return {t[0], t[1], t[2], t[3]};
}

// ---------------------------------------------------------------- the canvas

void WebHost::drawIfDue(double nowMs) {
  if (!stale() || !gate_.open(nowMs)) return;
  draw();
  gate_.presented(nowMs);
}

TextCursorMark WebHost::cursorNow() const { return textCursorAt(display_, pace_.gameTime(), kTextCursorBlinkMs); }

void WebHost::draw() {
  if (!stale()) return;
  drawnChanges_ = display_.changes();
  // A cursor that blinked or moved: the cells it left and took are recomposed, then it is drawn.
  const TextCursorMark cursor = cursorNow();
  if (cursor != shownCursor_) {
    for (const TextCursorMark& mark : {shownCursor_, cursor})
      if (mark.lit) display_.markCellsChanged(mark.row, mark.column, mark.column);
    shownCursor_ = cursor;
  }
  std::vector<PictureRect> rects;
  if (!composed_) {
    composeFrame(display_, frame_.data(), kPageWidth, cursor);
    composed_ = true;
    rects.push_back({0, 0, kPageWidth, kPageHeight});
  } else {
    const ChangedTiles tiles = display_.changedTiles();
    composeChanged(display_, tiles, frame_.data());
    drawTextCursor(cursor, frame_.data());
    rects = changedRectangles(tiles);
  }
  display_.clearChangedTiles();
  // Only the rectangles of the changed tiles go to the canvas.
  auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
  for (const PictureRect& r : rects) {
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) out[y * kPageWidth + x] = toRgba(frame_[y * kPageWidth + x]);
    karpo_put_picture(rgba_.data(), r.x, r.y, r.width, r.height);
  }
}

}  // namespace karpo

// ---------------------------------------------------------------- what the page asks of the game

extern "C" {

// Where the picture goes in a space of width x height screen pixels, as the window places it: the
// whole repeats of the columns and rows, the size on the screen, and whether a smooth pass brings the
// repeated picture down to it, into out[0..4].
EMSCRIPTEN_KEEPALIVE void karpo_layout(int width, int height, int fourThree, int fit, int* out) {
  const karpo::PictureLayout layout =
      karpo::layoutPicture(width, height, fourThree ? karpo::Aspect::fourThree : karpo::Aspect::square,
                           fit ? karpo::Scaling::fit : karpo::Scaling::integer);
  out[0] = layout.scale;
  out[1] = layout.rowRepeat;
  out[2] = layout.width;
  out[3] = layout.height;
  out[4] = layout.smooth ? 1 : 0;
}

}
