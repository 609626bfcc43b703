// The window's events, as the real-time host takes them: the close button, the window's changes,
// the game's keys; and the window's own commands (full screen, aspect, scaling, pictures).
#include "host/window/sdl_keys.h"
#include "host/window/sdl_platform.h"

#include <utility>

namespace karpo {

std::vector<PlatformEvent> SdlPlatform::takeEvents() {
  std::vector<PlatformEvent> events;
  if (woken_) handle(*std::exchange(woken_, std::nullopt), events);
  // SDL reads the display's connection once a wake-up: the wait that ended has just read it, and
  // what a pass does after it (a present, the game's own work, its poll) takes less than
  // kPollingReadMs. A game that polls without waiting has it read that often. What has been read is
  // taken without reading again.
  if (const double now = this->now(); now - pumpedAtMs_ >= kPollingReadMs) {
    SDL_PumpEvents();
    pumpedAtMs_ = now;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(event, events);
  // A pad's held direction repeats at its own moments, as a held key's repeats come as events; a
  // hidden window walks nowhere.
  if (input_.nextRepeat()) {
    PlayerInput::Out out;
    input_.repeatsDue(now(), out);
    if (!hidden()) take(out, events);
  }
  if (hangUps_.raised() && !quitSent_) {
    quitSent_ = true;
    events.push_back(PlatformEvent::of(PlatformEvent::Kind::quit));
  }
  return events;
}

void SdlPlatform::take(PlayerInput::Out& out, std::vector<PlatformEvent>& events) {
  for (PlatformEvent& event : out.events) events.push_back(std::move(event));
  for (const ViewCommand c : out.commands) command(c, events);
  if (out.pointedSlot) padPointsAt(*out.pointedSlot);
}

void SdlPlatform::handle(const SDL_Event& event, std::vector<PlatformEvent>& events) {
  PlayerInput::Out out;
  if (pads_->handle(event, input_, now(), out)) {
    take(out, events);
    return;
  }
  if (testPad_ && testPad_->handle(event)) return;
  switch (event.type) {
    case SDL_QUIT: events.push_back(PlatformEvent::of(PlatformEvent::Kind::quit)); break;
    case SDL_WINDOWEVENT: handleWindowEvent(event.window.event, events); break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      screen_->targetsLost();
      events.push_back(PlatformEvent::of(PlatformEvent::Kind::redrawWhole));
      break;
    case SDL_KEYUP: noteCapsLock(); break;
    case SDL_KEYDOWN: {
      noteCapsLock();
      input_.pressed(hostKeyOf(event.key.keysym.sym), modifiersOf(event.key.keysym.mod),
                     event.key.repeat != 0, keyboardAsIs(), now(), out);
      take(out, events);
      break;
    }
    case SDL_TEXTINPUT:
      input_.typed(event.text.text, keyboardAsIs(), now(), out);
      take(out, events);
      break;
    default: break;  // SDL_TEXTEDITING among them: only text the input method commits counts
  }
}

void SdlPlatform::handleWindowEvent(Uint8 what, std::vector<PlatformEvent>& events) {
  const auto redraw = [&events] { events.push_back(PlatformEvent::of(PlatformEvent::Kind::redrawWhole)); };
  switch (what) {
    case SDL_WINDOWEVENT_CLOSE: events.push_back(PlatformEvent::of(PlatformEvent::Kind::quit)); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
      PlatformEvent rate = PlatformEvent::of(PlatformEvent::Kind::refreshRate);
      rate.refreshRate = screen_->refreshRate();
      events.push_back(rate);
      redraw();
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      sizeChanged();
      redraw();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: redraw(); break;
    default: break;
  }
}

void SdlPlatform::command(ViewCommand command, std::vector<PlatformEvent>& events) {
  switch (command) {
    case ViewCommand::none: return;
    case ViewCommand::toggleFullscreen:
      screen_->toggleFullscreen();
      leavingFullscreen_ = !screen_->fullscreen();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.fullscreen = screen.fullscreen(); });
      events.push_back(PlatformEvent::of(PlatformEvent::Kind::redrawWhole));
      return;
    case ViewCommand::toggleAspect:
      screen_->toggleAspect();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.aspect = screen.aspect(); });
      events.push_back(PlatformEvent::of(PlatformEvent::Kind::redrawWhole));
      return;
    case ViewCommand::toggleScaling:
      screen_->toggleScaling();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.scaling = screen.scaling(); });
      events.push_back(PlatformEvent::of(PlatformEvent::Kind::redrawWhole));
      return;
    case ViewCommand::savePicture:
      // While recording, the picture is taken at the next poll, where the script can name the same
      // moment; otherwise at once.
      if (pictureSaved_) {
        pictureWanted_ = true;
      } else {
        takePicture();
      }
      return;
    case ViewCommand::toggleClip: toggleClip(events); return;
  }
}

}  // namespace karpo
