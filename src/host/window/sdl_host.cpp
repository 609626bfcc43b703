// The window host: events, keys, pace, presenting, the recorded script.
#include "host/window/sdl_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/pacing.h"
#include "core/time_of_day.h"
#include "host/desktop/printable.h"
#include "host/window/sdl_keys.h"
#include "host/window/sdl_screenshot.h"
#include "host/window/x_error_policy.h"

namespace karpo {

namespace {

// Unless SDL_VIDEODRIVER names a driver, only the ones that show a real window are tried: SDL
// would otherwise fall back to its offscreen driver and play on, unseen, with no display at all.
// Wayland needs its runtime directory (without it the library complains on stderr, to no use).
void keepToRealDisplays() {
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') return;
  const char* runtimeDir = SDL_getenv("XDG_RUNTIME_DIR");
  const bool wayland = runtimeDir != nullptr && *runtimeDir != '\0';
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && !wayland) continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::open(Display& display, const WindowOptions& options,
                                       std::string& error) {
  keepToRealDisplays();
  letMessagesToGoneWindowsGo();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() +
            "); karpo --headless plays without one";
    return nullptr;
  }
  auto screen = SdlScreen::open(options, error);
  if (!screen) {
    SDL_Quit();
    return nullptr;
  }
  return std::unique_ptr<SdlHost>(new SdlHost(display, std::move(screen)));
}

SdlHost::SdlHost(Display& display, std::unique_ptr<SdlScreen> screen)
    : display_(display), screen_(std::move(screen)), pace_(steadyMilliseconds()),
      gate_(screen_->refreshRate()) {
  display_.attachHost(this);
}

SdlHost::~SdlHost() {
  sayKeyTimes();
  display_.attachHost(nullptr);
  screen_.reset();
  SDL_Quit();
}

void SdlHost::takePicturesAtPolls(std::function<void(const std::string&)> saved) {
  pictureSaved_ = std::move(saved);
}

void SdlHost::rememberSettingsIn(SettingsFile* settings, int runScale) {
  settings_ = settings;
  runScale_ = runScale;
}

void SdlHost::settingChanged(void (*change)(WindowSettings&, const SdlScreen&)) {
  if (settings_ == nullptr) return;
  WindowSettings remembered = settings_->remembered();
  change(remembered, *screen_);
  settings_->save(remembered);
}

// A new window size is a new scale when the player made it: not on the way into full screen or
// back out of it (the first size the window reports after full screen is the way back).
void SdlHost::sizeChanged() {
  if (settings_ == nullptr || screen_->fullscreen()) return;
  if (leavingFullscreen_) {
    leavingFullscreen_ = false;
    return;
  }
  const int scale = screen_->wholeScale();
  if (scale < 1 || scale == runScale_) return;
  runScale_ = scale;
  settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.scale = screen.wholeScale(); });
}

// ---------------------------------------------------------------- the display's host

void SdlHost::fetchKeys(Display& display) {
  drainEvents();
  notePoll();
  endNoticeIfDue(steadyMilliseconds());
  presentIfDue(steadyMilliseconds());
  // Keys that woke an idle sleep wait until game time has caught up with their coming.
  if (sleptUntil_ && keys_.holding() && pace_.deadline() < *sleptUntil_) return;
  sleptUntil_.reset();
  keys_.atEmptyPoll(display, pace_.gameTime());
}

void SdlHost::keyTaken(const KeyText& /*key*/) {
  notePoll();
  if (!startMs_) return;
  const double now = steadyMilliseconds();
  keyTakenMs_ = now;
  if (!firstKeyMs_) {
    firstKeyMs_ = now;
    presentsAtFirstKey_ = presents_;
  }
  lastKeyMs_ = now;
  presentsAtLastKey_ = presents_;
}

void SdlHost::sayKeyTimes() const {
  if (keyLatencies_.empty()) return;
  std::vector<double> sorted = keyLatencies_;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double share) { return sorted[static_cast<std::size_t>(share * (sorted.size() - 1) + 0.5)]; };
  const double span = (lastKeyMs_ - *firstKeyMs_) / 1000;
  const auto presents = static_cast<double>(presentsAtLastKey_ - presentsAtFirstKey_);
  std::fprintf(stderr,
               "karpo: keys taken to their frame presented: %zu keys, median %.2f ms, 90th percentile %.2f ms, "
               "worst %.2f ms; from the first key taken to the last %.2f s, %.0f presents (%.1f a second)\n",
               sorted.size(), at(0.5), at(0.9), sorted.back(), span, presents, span > 0 ? presents / span : 0.0);
}

void SdlHost::letTimePass(Display& display, int milliseconds) {
  pace_.advance(milliseconds);
  drainEvents();  // even a pass that is late hears the close button
  double now = steadyMilliseconds();
  pace_.forgiveStall(now);
  for (;;) {
    if (display.quitRequested()) return;
    endNoticeIfDue(now);
    presentIfDue(now);
    const double deadline = pace_.deadline();
    if (now >= deadline) return;
    double wake = deadline;
    if (pictureStale()) wake = std::min(wake, gate_.nextSlot());
    if (noticeEndsMs_) wake = std::min(wake, *noticeEndsMs_);
    const int timeout = millisecondsUntil(wake, now);
    SDL_Event event;
    const int got = SDL_WaitEventTimeout(&event, timeout);
    ++wakeUps_;
    if (got == 1) {
      handle(event);
      drainEvents();
    }
    now = steadyMilliseconds();
  }
}

void SdlHost::idleUntilKey(Display& display, int milliseconds) {
  // The typed line's cursor blinks with game time: the picture changes with no key, so the wait
  // keeps the pace of any other.
  if (display.textCursorShown()) {
    letTimePass(display, milliseconds);
    return;
  }
  pace_.advance(milliseconds);
  drainEvents();
  double now = steadyMilliseconds();
  for (;;) {
    if (display.quitRequested()) return;
    presentIfDue(now);
    if (now >= pace_.deadline()) return;  // catching up after a sleep
    SDL_Event event;
    int got = 0;
    if (keys_.holding()) {
      // A key is on its way to the game: the pass ends on time, as any other.
      got = SDL_WaitEventTimeout(&event, millisecondsUntil(pace_.deadline(), now));
    } else if (pictureStale()) {
      got = SDL_WaitEventTimeout(&event, millisecondsUntil(gate_.nextSlot(), now));
    } else {
      got = SDL_WaitEvent(&event);
    }
    ++wakeUps_;
    if (got == 1) {
      const bool keysBefore = keys_.holding();
      handle(event);
      drainEvents();
      now = steadyMilliseconds();
      if (!keysBefore && keys_.holding()) sleptUntil_ = now;
    } else {
      now = steadyMilliseconds();
    }
  }
}

// The clock runs as the headless runner's does: a start time plus the game time since the game
// began. The start is chosen so that the first reading is the real local time.
TimeOfDay SdlHost::timeOfDay() {
  const std::int64_t now = pace_.gameTime();
  if (!clockStart_) clockStart_ = clockAfter(firstReading_.value_or(localTimeOfDay()), -now);
  return clockAfter(*clockStart_, now);
}

// ---------------------------------------------------------------- the picture

void SdlHost::timeFirstFrame(double startMs, double gameStartMs) {
  startMs_ = startMs;
  gameStartMs_ = gameStartMs;
}

TextCursorMark SdlHost::cursorNow() const {
  return textCursorAt(display_, pace_.gameTime(), kTextCursorBlinkMs);
}

void SdlHost::presentIfDue(double nowMs) {
  if (!pictureStale() || !gate_.open(nowMs)) return;
  // A cursor that blinked or moved: the cells it left and took are changed, so the kept frame gets
  // them back from the composer before the cursor is drawn over it again.
  const TextCursorMark cursor = cursorNow();
  if (cursor != shownCursor_) {
    for (const TextCursorMark& mark : {shownCursor_, cursor})
      if (mark.lit) display_.markCellsChanged(mark.row, mark.column, mark.column);
    shownCursor_ = cursor;
  }
  screen_->update(display_, redraw_, cursor);
  screen_->present();
  ++presents_;
  redraw_ = false;
  gate_.presented(nowMs);
  if (keyTakenMs_) {
    keyLatencies_.push_back(steadyMilliseconds() - *keyTakenMs_);
    keyTakenMs_.reset();
  }
  if (startMs_ && presents_ == 1) {
    // The game's own work runs from runGame's start to its first wait, when this present came.
    const double done = steadyMilliseconds();
    std::fprintf(stderr,
                 "karpo: first frame %.2f ms after start: window %.2f ms, game's own work %.2f ms, "
                 "composing and presenting %.2f ms (drawn by %s)\n",
                 done - *startMs_, *gameStartMs_ - *startMs_, nowMs - *gameStartMs_, done - nowMs,
                 screen_->rendererName().c_str());
  }
}

void SdlHost::notePoll() {
  if (pictureWanted_) {
    pictureWanted_ = false;
    takePicture();
  }
}

void SdlHost::takePicture() {
  const std::string name = freshPictureName(picturesDir_);
  std::string error;
  const std::string path = savePicture(display_, cursorNow(), picturesDir_, name, error);
  if (path.empty()) {
    tell("cannot save the picture: " + error);
    showNotice("karpo: cannot save the picture", steadyMilliseconds());
    return;
  }
  tell("saved the picture as " + path);
  showNotice("karpo: saved " + path, steadyMilliseconds());
  if (pictureSaved_) pictureSaved_(name);
}

void SdlHost::showNotice(const std::string& text, double nowMs) {
  SDL_SetWindowTitle(screen_->window(), text.c_str());
  noticeEndsMs_ = nowMs + kWindowNoticeMs;
}

void SdlHost::endNoticeIfDue(double nowMs) {
  if (!noticeEndsMs_ || nowMs < *noticeEndsMs_) return;
  noticeEndsMs_.reset();
  SDL_SetWindowTitle(screen_->window(), kWindowTitle);
}

void SdlHost::holdPicture(int milliseconds) {
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED);  // keys typed before the message count not
  const double end = steadyMilliseconds() + milliseconds;
  for (double now = steadyMilliseconds(); now < end; now = steadyMilliseconds()) {
    if (hangUps_.raised()) return;
    presentIfDue(now);
    double wake = end;
    if (pictureStale()) wake = std::min(wake, gate_.nextSlot());
    const int timeout = millisecondsUntil(wake, now);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout) != 1) continue;
    if (event.type == SDL_QUIT || event.type == SDL_TEXTINPUT ||
        (event.type == SDL_KEYDOWN && event.key.repeat == 0) ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
      return;
    if (event.type == SDL_WINDOWEVENT || event.type == SDL_RENDER_TARGETS_RESET ||
        event.type == SDL_RENDER_DEVICE_RESET)
      handle(event);
  }
}

}  // namespace karpo
