// The window as a platform of the real-time host: opening it, its wait, its picture, its title.
#include "host/window/sdl_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/pacing.h"
#include "host/desktop/picture_file.h"
#include "host/shared/player_words.h"
#include "host/shared/printable.h"
#include "host/window/x_error_policy.h"

namespace karpo {

namespace {

// How long a caption that hides the picture's foot stays.
constexpr double kCaptionMs = 4000;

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

std::unique_ptr<SdlPlatform> SdlPlatform::open(Display& display, const WindowOptions& options,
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
  return std::unique_ptr<SdlPlatform>(new SdlPlatform(display, std::move(screen)));
}

SdlPlatform::SdlPlatform(Display& display, std::unique_ptr<SdlScreen> screen)
    : screen_(std::move(screen)),
      host_(display, *this, screen_->refreshRate()),
      xWait_(screen_->window()),
      wakeUp_(std::make_unique<SignalWakeUp>(hangUps_.fd())),
      pads_(std::make_unique<SdlPads>()),
      testPad_(TestPad::fromEnvironment()) {
  display.attachHost(&game_);
  noteCapsLock();
}

SdlPlatform::~SdlPlatform() {
  if (clip_) saveClip();  // a moving picture still recorded when the window closes is kept
  wakeUp_.reset();
  testPad_.reset();
  pads_.reset();
  sayKeyTimes();
  screen_.reset();
  SDL_Quit();
}

void SdlPlatform::takePicturesAtPolls(std::function<void(const std::string&)> saved) {
  pictureSaved_ = std::move(saved);
}

void SdlPlatform::rememberSettingsIn(SettingsFile* settings) {
  settings_ = settings;
  if (!screen_->fullscreen()) SDL_GetWindowSize(screen_->window(), &runSize_.width, &runSize_.height);
}

void SdlPlatform::settingChanged(void (*change)(WindowSettings&, const SdlScreen&)) {
  if (settings_ == nullptr) return;
  WindowSettings remembered = settings_->remembered();
  change(remembered, *screen_);
  settings_->save(remembered);
}

// A new window size is remembered when the player made it: not on the way into full screen or
// back out of it (the first size the window reports after full screen is the way back). The size in
// pixels is what the next run opens at; the whole scale it holds is kept beside it.
void SdlPlatform::sizeChanged() {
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

void SdlPlatform::holdPicture(int milliseconds) {
  if (hangUps_.raised()) return;
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED);  // keys typed before the message count not
  host_.holdPicture(milliseconds);
}

void SdlPlatform::holdLastPicture() {
  if (hangUps_.raised()) return;
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYMAPCHANGED);
  host_.holdLastPicture();
}

// ---------------------------------------------------------------- the real-time host's platform

void SdlPlatform::waitForEvent(std::optional<double> untilMs) {
  // The title's notice has its own moment to end, and so has the caption.
  if (noticeEndsMs_ && (!untilMs || *noticeEndsMs_ < *untilMs)) untilMs = noticeEndsMs_;
  if (captionEndsMs_ && (!untilMs || *captionEndsMs_ < *untilMs)) untilMs = captionEndsMs_;
  // So has a pad's held direction its next repeat.
  if (const std::optional<double> repeat = input_.nextRepeat(); repeat && (!untilMs || *repeat < *untilMs))
    untilMs = repeat;
  if (untilMs && xWait_.ok() && SDL_NumJoysticks() <= 0) {
    // A wait with an end (the rest of a pass, mostly ended by its time): SDL reads the connection
    // only when something came; a wait that ran out found nothing to read. SDL's reading also keeps
    // the screen saver away and finds a pad plugged in, which a game left alone on a floor needs now
    // and then. A sleep until an event, and any wait while a pad is there (whose events come from
    // no connection of the display), is SDL's own.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE ||
        xWait_.sleep(millisecondsUntil(*untilMs, now())) || now() - sdlReadMs_ >= kUpkeepReadMs) {
      SDL_PumpEvents();
      sdlReadMs_ = now();
    }
  } else {
    // The event that ended the wait is kept for takeEvents. Either way SDL has just read the
    // display's connection (it came with the event, or nothing came until the moment), so
    // takeEvents need not read it again.
    SDL_Event event;
    const int got =
        untilMs ? SDL_WaitEventTimeout(&event, millisecondsUntil(*untilMs, now())) : SDL_WaitEvent(&event);
    if (got == 1) woken_ = event;
  }
  pumpedAtMs_ = now();
  endNoticeIfDue();
  endCaptionIfDue();
}

bool SdlPlatform::hidden() { return (SDL_GetWindowFlags(screen_->window()) & SDL_WINDOW_MINIMIZED) != 0; }

void SdlPlatform::Game::fetchKeys(Display& display) {
  window_.host_.fetchKeys(display);
  window_.polled();  // F12, among the events the poll took, has its picture at this poll
}

void SdlPlatform::Game::letTimePass(Display& display, int milliseconds) {
  window_.host_.letTimePass(display, milliseconds);
}

void SdlPlatform::Game::idleUntilKey(Display& display, int milliseconds, std::optional<int> endsAfterMs) {
  window_.host_.idleUntilKey(display, milliseconds, endsAfterMs);
}

void SdlPlatform::Game::keyTaken(const KeyText& key) {
  window_.polled();
  window_.keyTaken();
  window_.host_.keyTaken(key);
}

void SdlPlatform::polled() {
  if (pictureWanted_) {
    pictureWanted_ = false;
    takePicture();
  }
}

void SdlPlatform::keyTaken() {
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

void SdlPlatform::sayKeyTimes() const {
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

void SdlPlatform::timeFirstFrame(double startMs, double gameStartMs) {
  startMs_ = startMs;
  gameStartMs_ = gameStartMs;
}

void SdlPlatform::present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) {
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

void SdlPlatform::takePicture() {
  std::string error;
  told(savePicture(host_.display(), host_.cursor(), picturesDir_, error), error);
}

void SdlPlatform::toggleClip(std::vector<PlatformEvent>& events) {
  if (clip_) {
    saveClip();
    return;
  }
  clip_.emplace(host_.display());
  // Its first frame: the whole picture, at the next present.
  events.push_back(PlatformEvent::of(PlatformEvent::Kind::redrawWhole));
  titleNotice("karpo: recording a moving picture (Shift+F12 stops)");
}

void SdlPlatform::saveClip() {
  std::string error;
  const std::optional<SavedPicture> saved = clip_->save(picturesDir_, now(), error);
  clip_.reset();
  if (!saved) {
    sayOnStderr("cannot save the moving picture: " + error);
    titleNotice("karpo: cannot save the moving picture");
    return;
  }
  sayOnStderr("saved the moving picture as " + saved->path);
  titleNotice("karpo: saved " + saved->path);
}

void SdlPlatform::told(const std::optional<SavedPicture>& saved, const std::string& error) {
  if (!saved) {
    sayOnStderr("cannot save the picture: " + error);
    titleNotice("karpo: cannot save the picture");
    return;
  }
  sayOnStderr("saved the picture as " + saved->path);
  titleNotice("karpo: saved " + saved->path);
  if (pictureSaved_) pictureSaved_(saved->name);
}

// ---------------------------------------------------------------- what the title says

void SdlPlatform::showReplay(const ReplayState& state) {
  replayTitle_ = " - " + replayWords(state);
  retitle();
  // The title is out of sight in full screen: the caption says it too.
  replayCaption_ = state.watching || state.quit ? replayWords(state) : "";
  caption(replayWords(state), !replayCaption_.empty());
}

void SdlPlatform::showNotice(const std::string& words) {
  sayOnStderr(words);
  titleNotice("karpo: " + words);
  caption(words, false);
}

void SdlPlatform::caption(const std::string& words, bool lasting) {
  screen_->setCaption(words);
  captionEndsMs_.reset();
  if (!lasting || !screen_->captionBesidePicture()) captionEndsMs_ = now() + kCaptionMs;
  screen_->redraw();
  screen_->present();
}

void SdlPlatform::endCaptionIfDue() {
  if (!captionEndsMs_ || now() < *captionEndsMs_) return;
  captionEndsMs_.reset();
  screen_->setCaption(replayCaption_);
  if (!replayCaption_.empty() && !screen_->captionBesidePicture()) screen_->setCaption("");
  screen_->redraw();
  screen_->present();
}

void SdlPlatform::padPointsAt(int slot) {
  titleNotice("karpo: " + padPointsAtWords(slot, input_.controls()));
}

void SdlPlatform::noteCapsLock() {
  const bool on = (SDL_GetModState() & KMOD_CAPS) != 0;
  if (on == capsLock_) return;
  capsLock_ = on;
  retitle();
}

void SdlPlatform::retitle() {
  if (noticeEndsMs_) return;  // the notice's end brings the plain title back
  const std::string title = std::string(kWindowTitle) + replayTitle_ +
                            (capsLock_ ? " - Caps Lock is on" : "") +
                            (clip_ ? " - recording a moving picture (Shift+F12 stops)" : "");
  SDL_SetWindowTitle(screen_->window(), title.c_str());
}

void SdlPlatform::replaySnapshot(const std::string& name) {
  if (!picturesAtSnapshotLines_) return;
  std::string error;
  told(savePictureNamed(host_.display(), host_.cursor(), picturesDir_, name, error), error);
}

void SdlPlatform::titleNotice(const std::string& text) {
  SDL_SetWindowTitle(screen_->window(), text.c_str());
  noticeEndsMs_ = steadyMilliseconds() + kWindowNoticeMs;
}

void SdlPlatform::endNoticeIfDue() {
  if (!noticeEndsMs_ || steadyMilliseconds() < *noticeEndsMs_) return;
  noticeEndsMs_.reset();
  retitle();
}

}  // namespace karpo
