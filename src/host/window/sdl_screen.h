// The window, its renderer and the picture in it: the 640 x 400 frame texture the composer writes
// into, the layout of the picture at any window size, the 4:3 picture's intermediate rows, full
// screen. It draws and presents what it is told; when to do so is the host's business.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/common/options.h"
#include "host/common/window_layout.h"

namespace karpo {

class SdlScreen {
 public:
  // Opens the window centred at the options' scale (smaller when the desktop is too small for it).
  // SDL's video must be running. Nothing, with the reason in `error`, when it cannot be opened.
  static std::unique_ptr<SdlScreen> open(const WindowOptions& options, std::string& error);
  ~SdlScreen();
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  // Composes the display's picture into the frame texture and draws it into the window's back
  // buffer; present() then shows it.
  void render(const Display& display);
  // Draws the frame texture again as it is (after a resize, a change of aspect, lost targets).
  void redraw();
  void present() { SDL_RenderPresent(renderer_); }

  void toggleFullscreen();
  bool fullscreen() const;
  void toggleAspect();
  Aspect aspect() const { return aspect_; }
  // The render targets were lost (SDL_RENDER_TARGETS_RESET): make them again.
  void targetsLost();

  // The refresh rate of the display the window is on; 0 when unknown.
  int refreshRate() const;
  // The window's size in real pixels and where the picture lies in it.
  PictureLayout layout() const;
  // What the back buffer holds now (after render, before present), as 0xAARRGGBB rows.
  bool readBack(std::vector<std::uint32_t>& pixels, int& width, int& height) const;

  SDL_Window* window() const { return window_; }
  // The SDL renderer that draws ("opengl", "software", ...).
  std::string rendererName() const;
  std::uint32_t windowId() const { return SDL_GetWindowID(window_); }

 private:
  SdlScreen() = default;
  void setMinimumSize();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;       // 640 x 400, streaming, nearest
  SDL_Texture* intermediate_ = nullptr;  // 4:3: 640 s x 400 r, render target, linear
  int intermediateWidth_ = 0;
  int intermediateHeight_ = 0;
  bool targetsWork_ = true;
  Aspect aspect_ = Aspect::square;
  SDL_Rect windowed_{};  // where the window was before it went full screen
};

}  // namespace karpo
