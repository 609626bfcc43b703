// How the kept 640 x 400 frame reaches the window, chosen once at start:
//  - surface: the window's own surface (SDL's native framebuffer, no OpenGL behind it), the changed
//    rectangles scaled on the processor and sent with SDL_UpdateWindowSurfaceRects. Cheapest
//    where there is no graphics card to draw with;
//  - renderer: an SDL renderer, only the changed rectangles uploaded into the frame texture, the
//    picture drawn by the renderer (through an intermediate texture where it is smoothed).
// Both draw the same picture for every layout.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/changed_tiles.h"
#include "host/desktop/options.h"
#include "host/shared/picture_layout.h"

namespace karpo {

// A line of words the window shows over its foot, beside the game's picture and never in it: ARGB
// rows of `width` x `height`, at (`x`, `y`) in the window's pixels.
struct Caption {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  int x = 0, y = 0;
  bool operator==(const Caption&) const = default;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Every draw from now on puts this line over what it draws (none: no line). The next draw must be
  // whole for a line taken away to be gone.
  void setCaption(std::optional<Caption> caption) {
    captionChanged_ = captionChanged_ || caption != caption_;
    caption_ = std::move(caption);
  }
  // The window's size in real pixels.
  virtual void outputSize(int& width, int& height) const = 0;
  // Puts the rectangles `changed` of `frame` (the kept picture) where `layout` places them, or,
  // with `whole`, the whole window again: the picture and the black around it. present() shows it.
  virtual void draw(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole,
                    const PictureLayout& layout) = 0;
  virtual void present() = 0;
  // What the window will show at the next present, as 0xAARRGGBB rows.
  virtual bool readBack(std::vector<std::uint32_t>& pixels, int& width, int& height) const = 0;
  // "surface", or the SDL renderer's name ("opengl", "software", ...).
  virtual std::string name() const = 0;
  // The renderer's textures were lost (SDL_RENDER_TARGETS_RESET).
  virtual void targetsLost() {}

 protected:
  std::optional<Caption> caption_;
  bool captionChanged_ = false;  // the renderer's texture of it is to be made again
};

// What decides the choice at start.
struct PresenterFacts {
  RendererChoice choice = RendererChoice::automatic;
  std::string videoDriver;         // SDL_GetCurrentVideoDriver()
  bool renderDriverGiven = false;  // SDL_RENDER_DRIVER names a renderer
  bool gpuDevice = true;           // the machine has a graphics device to draw with
};

enum class PresenterKind {
  surface,
  renderer,
  rendererUnlessSoftware,  // try the accelerated renderer; a software rasterizer behind it means surface
};

PresenterKind choosePresenter(const PresenterFacts& facts);
// Whether the renderer SDL made draws on the processor after all: SDL's software renderer, or
// OpenGL on llvmpipe, softpipe, the "Software Rasterizer" or SWR (`glRenderer` is GL_RENDERER).
bool drawsInSoftware(std::string_view rendererName, std::string_view glRenderer);
// Whether this machine has a graphics device (on Linux, a node under /dev/dri).
bool haveGpuDevice();

// Makes the presenter for a window the options and the machine call for. SDL_FRAMEBUFFER_ACCELERATION
// must have been set to 0 before the window was made. Nothing, with the reason in `error`, when
// the window can be drawn in neither way.
std::unique_ptr<Presenter> makePresenter(SDL_Window* window, RendererChoice choice, std::string& error);

}  // namespace karpo
