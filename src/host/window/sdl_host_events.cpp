// The window host's events: the close button, the window's changes, the keys and the window's own
// commands (full screen, aspect, scaling, pictures).
#include "host/window/sdl_host.h"

#include "host/window/sdl_keys.h"

namespace karpo {

void SdlHost::drainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) handle(event);
  if (hangUps_.raised()) display_.requestQuit();
}

void SdlHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      display_.requestQuit();
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(event.window.event);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      screen_->targetsLost();
      redraw_ = true;
      break;
    case SDL_KEYDOWN: {
      const KeyPress press =
          mapKeyPress(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
      if (press.key) keys_.hold(*press.key);
      runCommand(press.command);
      break;
    }
    case SDL_TEXTINPUT:
      for (KeyText& key : mapTypedText(event.text.text)) keys_.hold(std::move(key));
      break;
    default:
      break;  // SDL_TEXTEDITING among them: only text the input method commits counts
  }
}

void SdlHost::handleWindowEvent(Uint8 what) {
  switch (what) {
    case SDL_WINDOWEVENT_CLOSE:
      display_.requestQuit();
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      gate_.setRefreshRate(screen_->refreshRate());
      redraw_ = true;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      sizeChanged();
      redraw_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      redraw_ = true;
      break;
    default:
      break;
  }
}

void SdlHost::runCommand(WindowCommand command) {
  switch (command) {
    case WindowCommand::none:
      return;
    case WindowCommand::toggleFullscreen:
      screen_->toggleFullscreen();
      leavingFullscreen_ = !screen_->fullscreen();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.fullscreen = screen.fullscreen(); });
      break;
    case WindowCommand::toggleAspect:
      screen_->toggleAspect();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.aspect = screen.aspect(); });
      break;
    case WindowCommand::toggleScaling:
      screen_->toggleScaling();
      settingChanged([](WindowSettings& s, const SdlScreen& screen) { s.scaling = screen.scaling(); });
      break;
    case WindowCommand::savePicture:
      // While recording, the picture is taken at the next poll, where the script can name the same
      // moment; otherwise at once.
      if (pictureSaved_) {
        pictureWanted_ = true;
      } else {
        takePicture();
      }
      return;
  }
  redraw_ = true;
}

}  // namespace karpo
