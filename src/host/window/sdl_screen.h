// The window and the picture in it: the kept 640 x 400 frame the composer brings up to date, the
// presenter that takes it to the window, the layout of the picture at any window size (square or
// 4:3, fitted or whole scales), full screen. It draws and presents what it is told; when to do so is
// the host's business.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/composer.h"
#include "display/display.h"
#include "host/desktop/options.h"
#include "host/shared/picture_layout.h"
#include "host/window/presenter.h"

namespace karpo {

inline constexpr const char* kWindowTitle = "karpo";

class SdlScreen {
 public:
  // Opens the window centred at the options' scale (smaller when the desktop is too small for it),
  // as the player left it, or on a first run the largest that fits; once it is shown and the window
  // manager has told its frame, the window is made to fit the desktop with the frame, centred with
  // it. SDL's video must be running. Nothing, with the reason in `error`, when it cannot be opened.
  static std::unique_ptr<SdlScreen> open(const WindowOptions& options, std::string& error);
  ~SdlScreen();
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  // Draws the rectangles `changed` of `frame` (a kept 640 x 400 picture that stays as it is until
  // the next show), or with `whole` all of the window; present() then shows it.
  void show(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole);
  // Draws the whole window again from the picture it shows (after a resize, a change of aspect or
  // scaling, lost targets).
  void redraw();
  void present() { presenter_->present(); }

  // A line of words over the window's foot, in the black below the picture when there is room for
  // it, else over the picture's foot; never in the game's picture itself (F12's pictures, the
  // clips). Empty: none. Shown from the next draw; redraw() shows it at once.
  void setCaption(std::string words);
  // The caption lies below the picture, not over it.
  bool captionBesidePicture() const;

  // The toggles and targetsLost draw nothing: the window shows its new layout from the next whole
  // show() or redraw().
  void toggleFullscreen();
  bool fullscreen() const;
  // F10: the other shape. In a window the window takes the new shape at the same scale when that
  // fits the desktop (else it stays as it is), and the next toggle gives back exactly the window
  // there was before: toggled any number of times, the window of the first shape is the player's.
  void toggleAspect();
  Aspect aspect() const { return aspect_; }
  void toggleScaling();
  Scaling scaling() const { return scaling_; }
  // The render targets were lost (SDL_RENDER_TARGETS_RESET): make them again.
  void targetsLost();

  // The refresh rate of the display the window is on; 0 when unknown.
  int refreshRate() const;
  // The window's size in real pixels and where the picture lies in it.
  PictureLayout layout() const;
  // The largest whole scale of the picture the window holds, whatever the scaling: its scale as the
  // settings remember it.
  int wholeScale() const;
  // What the back buffer holds now (after show, before present), as 0xAARRGGBB rows.
  bool readBack(std::vector<std::uint32_t>& pixels, int& width, int& height) const;

  SDL_Window* window() const { return window_; }
  // "surface" for the window's own surface, else the SDL renderer that draws ("opengl", ...).
  std::string rendererName() const { return presenter_->name(); }
  std::uint32_t windowId() const { return SDL_GetWindowID(window_); }

 private:
  SdlScreen() = default;
  void setMinimumSize();

  // The caption drawn for the window's size now; true when it changed.
  bool placeCaption();

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  std::string captionWords_;
  std::optional<Caption> caption_;  // as the presenter has it
  struct CaptionDrawn {
    std::string words;
    int width = 0, height = 0;
    PictureLayout place;
  } captionDrawn_;                        // what caption_ was drawn for
  std::vector<std::uint32_t> frame_;      // black, 640 x 400: the picture until the first show()
  const std::uint32_t* shown_ = nullptr;  // the picture the window shows: frame_, or show()'s
  Aspect aspect_ = Aspect::square;
  Scaling scaling_ = Scaling::fit;
  SDL_Rect windowed_{};  // where the window was before it went full screen
  // The window the player had before the aspect toggles, in its shape, and the size the last toggle
  // left: while the window keeps that size, a toggle back to the player's shape gives their window
  // back, and one to the other shape sizes the window from theirs.
  std::optional<SDL_Rect> chosen_;
  Aspect chosenAspect_ = Aspect::square;
  SDL_Point aspectSize_{};
};

}  // namespace karpo
