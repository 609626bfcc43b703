// The window host's events: the close button, the window's changes, the keys and the window's own
// commands (full screen, aspect, scaling, pictures).
#include "host/window/sdl_host.h"
#include "host/window/sdl_keys.h"

#include <utility>

namespace karpo {

void SdlHost::takeEvents(RealTimeHost& host) {
  if (woken_) handle(*std::exchange(woken_, std::nullopt));
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) handle(event);
  if (hangUps_.raised() && !host.display().quitRequested()) host.quit();
}

void SdlHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: host_.quit(); break;
    case SDL_WINDOWEVENT: handleWindowEvent(event.window.event); break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      screen_->targetsLost();
      host_.redrawWhole();
      break;
    case SDL_KEYUP: noteCapsLock(); break;
    case SDL_KEYDOWN: {
      noteCapsLock();
      host_.keyPressed(hostKeyOf(event.key.keysym.sym), modifiersOf(event.key.keysym.mod),
                       event.key.repeat != 0, now());
      break;
    }
    case SDL_TEXTINPUT: host_.textTyped(event.text.text, now()); break;
    default: break;  // SDL_TEXTEDITING among them: only text the input method commits counts
  }
}

void SdlHost::handleWindowEvent(Uint8 what) {
  switch (what) {
    case SDL_WINDOWEVENT_CLOSE: host_.quit(); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      host_.setRefreshRate(screen_->refreshRate());
      host_.redrawWhole();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      sizeChanged();
      host_.redrawWhole();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: host_.redrawWhole(); break;
    default: break;
  }
}

void SdlHost::command(WindowCommand command) {
  switch (command) {
    case WindowCommand::none: return;
    case WindowCommand::toggleFullscreen:
      screen_->toggleFullscreen();
      leavingFullscreen_ = !screen_->fullscreen();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.fullscreen = screen.fullscreen(); });
      host_.redrawWhole();
      return;
    case WindowCommand::toggleAspect:
      screen_->toggleAspect();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.aspect = screen.aspect(); });
      host_.redrawWhole();
      return;
    case WindowCommand::toggleScaling:
      screen_->toggleScaling();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.scaling = screen.scaling(); });
      host_.redrawWhole();
      return;
    case WindowCommand::savePicture:
      // While recording, the picture is taken at the next poll, where the script can name the same
      // moment; otherwise at once.
      if (pictureSaved_) {
        pictureWanted_ = true;
      } else {
        takePicture();
      }
      return;
    case WindowCommand::toggleClip: toggleClip(); return;
  }
}

}  // namespace karpo
