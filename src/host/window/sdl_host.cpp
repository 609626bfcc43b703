// The window host: events, keys, pace, presenting, the recorded script.
#include "host/window/sdl_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/pacing.h"
#include "host/desktop/picture_file.h"
#include "host/shared/printable.h"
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

std::unique_ptr<SdlHost> SdlHost::open(Display& display, const WindowOptions& options, std::string& error) {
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
    : screen_(std::move(screen)),
      host_(display, *this, screen_->refreshRate()),
      wakeUp_(std::make_unique<SignalWakeUp>(hangUps_.fd())) {
  noteCapsLock();
}

SdlHost::~SdlHost() {
  if (clip_) toggleClip();  // a moving picture still recorded when the window closes is kept
  wakeUp_.reset();
  sayKeyTimes();
  screen_.reset();
  SDL_Quit();
}

void SdlHost::takePicturesAtPolls(std::function<void(const std::string&)> saved) {
  pictureSaved_ = std::move(saved);
}

void SdlHost::rememberSettingsIn(SettingsFile* settings) {
  settings_ = settings;
  if (!screen_->fullscreen()) SDL_GetWindowSize(screen_->window(), &runSize_.width, &runSize_.height);
}

void SdlHost::settingChanged(void (*change)(WindowSettings&, const SdlScreen&)) {
  if (settings_ == nullptr) return;
  WindowSettings remembered = settings_->remembered();
  change(remembered, *screen_);
  settings_->save(remembered);
}

// A new window size is remembered when the player made it: not on the way into full screen or
// back out of it (the first size the window reports after full screen is the way back). The size in
// pixels is what the next run opens at; the whole scale it holds is kept beside it.
void SdlHost::sizeChanged() {
  if (settings_ == nullptr || screen_->fullscreen()) return;
  if (leavingFullscreen_) {
    leavingFullscreen_ = false;
    return;
  }
  WindowSize size;
  SDL_GetWindowSize(screen_->window(), &size.width, &size.height);
  if (size == runSize_ || size.width < 1 || size.height < 1) return;
  runSize_ = size;
  WindowSettings remembered = settings_->remembered();
  remembered.size = size;
  if (const int scale = screen_->wholeScale(); scale >= 1) remembered.scale = scale;
  settings_->save(remembered);
}

void SdlHost::holdPicture(int milliseconds) {
  if (hangUps_.raised()) return;
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED);  // keys typed before the message count not
  host_.holdPicture(milliseconds);
}

// ---------------------------------------------------------------- the real-time host's platform

void SdlHost::waitForEvent(std::optional<double> untilMs) {
  // The event that ended the wait is kept for takeEvents.
  SDL_Event event;
  const int got =
      untilMs ? SDL_WaitEventTimeout(&event, millisecondsUntil(*untilMs, now())) : SDL_WaitEvent(&event);
  if (got == 1) woken_ = event;
}

bool SdlHost::hidden() { return (SDL_GetWindowFlags(screen_->window()) & SDL_WINDOW_MINIMIZED) != 0; }

void SdlHost::polled() {
  if (pictureWanted_) {
    pictureWanted_ = false;
    takePicture();
  }
}

void SdlHost::keyTaken() {
  if (!startMs_) return;
  const double now = steadyMilliseconds();
  keyTakenMs_ = now;
  if (!firstKeyMs_) {
    firstKeyMs_ = now;
    presentsAtFirstKey_ = host_.presents();
  }
  lastKeyMs_ = now;
  presentsAtLastKey_ = host_.presents();
}

void SdlHost::sayKeyTimes() const {
  if (keyLatencies_.empty()) return;
  std::vector<double> sorted = keyLatencies_;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double share) {
    return sorted[static_cast<std::size_t>(std::lround(share * static_cast<double>(sorted.size() - 1)))];
  };
  const double span = (lastKeyMs_ - *firstKeyMs_) / 1000;
  const auto presents = static_cast<double>(presentsAtLastKey_ - presentsAtFirstKey_);
  std::fprintf(
      stderr,
      "karpo: keys taken to their frame presented: %zu keys, median %.2f ms, 90th percentile %.2f ms, "
      "worst %.2f ms; from the first key taken to the last %.2f s, %.0f presents (%.1f a second)\n",
      sorted.size(), at(0.5), at(0.9), sorted.back(), span, presents, span > 0 ? presents / span : 0.0);
}

// ---------------------------------------------------------------- the picture

void SdlHost::timeFirstFrame(double startMs, double gameStartMs) {
  startMs_ = startMs;
  gameStartMs_ = gameStartMs;
}

void SdlHost::present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) {
  const bool firstTimed = startMs_ && host_.presents() == 0;
  const double startMs = firstTimed ? steadyMilliseconds() : 0;
  screen_->show(frame, changed, whole);
  screen_->present();
  if (clip_) clip_->presented(frame, changed, whole, now());
  if (keyTakenMs_) {
    keyLatencies_.push_back(steadyMilliseconds() - *keyTakenMs_);
    keyTakenMs_.reset();
  }
  if (firstTimed) {
    // The game's own work runs from the session's start to its first wait, when this present came.
    const double done = steadyMilliseconds();
    std::fprintf(stderr,
                 "karpo: first frame %.2f ms after start: window %.2f ms, game's own work %.2f ms, "
                 "composing and presenting %.2f ms (drawn by %s)\n",
                 done - *startMs_, *gameStartMs_ - *startMs_, startMs - *gameStartMs_, done - startMs,
                 screen_->rendererName().c_str());
  }
}

void SdlHost::takePicture() {
  std::string error;
  told(savePicture(host_.display(), host_.cursor(), picturesDir_, error), error);
}

void SdlHost::toggleClip() {
  if (!clip_) {
    clip_.emplace(host_.display());
    host_.redrawWhole();  // its first frame: the whole picture, at the next present
    showNotice("karpo: recording a moving picture (Shift+F12 stops)");
    return;
  }
  std::string error;
  const std::optional<SavedPicture> saved = clip_->save(picturesDir_, now(), error);
  clip_.reset();
  if (!saved) {
    tell("cannot save the moving picture: " + error);
    showNotice("karpo: cannot save the moving picture");
    return;
  }
  tell("saved the moving picture as " + saved->path);
  showNotice("karpo: saved " + saved->path);
}

void SdlHost::told(const std::optional<SavedPicture>& saved, const std::string& error) {
  if (!saved) {
    tell("cannot save the picture: " + error);
    showNotice("karpo: cannot save the picture");
    return;
  }
  tell("saved the picture as " + saved->path);
  showNotice("karpo: saved " + saved->path);
  if (pictureSaved_) pictureSaved_(saved->name);
}

// ---------------------------------------------------------------- watching a recording

void SdlHost::replayChanged(const ReplayState& state) {
  if (state.watching) {
    char speed[16];
    if (state.speed >= 1) {
      std::snprintf(speed, sizeof speed, "%gx", state.speed);
    } else {
      std::snprintf(speed, sizeof speed, "1/%gx", 1 / state.speed);
    }
    replayTitle_ = std::string(" - replay ") + speed + (state.paused ? ", paused" : "") +
                   " (Space pause, + - speed, Esc stop)";
  } else {
    replayTitle_ = " - replay over: playing on";
  }
  retitle();
}

void SdlHost::textRefused(const std::string& characters) {
  showNotice("karpo: " + printable(characters) + " cannot be typed in a name");
}

void SdlHost::noteCapsLock() {
  const bool on = (SDL_GetModState() & KMOD_CAPS) != 0;
  if (on == capsLock_) return;
  capsLock_ = on;
  retitle();
}

void SdlHost::retitle() {
  if (noticeEndsMs_) return;  // the notice's turn ends with the plain title
  const std::string title = std::string(kWindowTitle) + replayTitle_ +
                            (capsLock_ ? " - Caps Lock is on" : "") +
                            (clip_ ? " - recording a moving picture (Shift+F12 stops)" : "");
  SDL_SetWindowTitle(screen_->window(), title.c_str());
}

void SdlHost::replaySnapshot(const std::string& name) {
  if (!picturesAtSnapshotLines_) return;
  std::string error;
  told(savePictureNamed(host_.display(), host_.cursor(), picturesDir_, name, error), error);
}

void SdlHost::replayFailed(const std::string& message) {
  tell("the recording cannot be watched on: " + message);
  showNotice("karpo: the recording cannot be watched on");
}

void SdlHost::showNotice(const std::string& text) {
  SDL_SetWindowTitle(screen_->window(), text.c_str());
  noticeEndsMs_ = steadyMilliseconds() + kWindowNoticeMs;
}

void SdlHost::turn(double /*nowMs*/) {
  noticeEndsMs_.reset();
  retitle();
}

}  // namespace karpo
