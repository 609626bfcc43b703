// The window and the picture in it.
#include "host/window/sdl_screen.h"

#include <algorithm>
#include <cstdio>

#include "display/composer.h"
#include "host/desktop/icon.h"

namespace karpo {

namespace {

// The usable desktop of the display the window will open on (0 x 0 when unknown).
void usableDesktop(int& width, int& height) {
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(0, &area) == 0) {
    width = area.w;
    height = area.h;
  } else {
    width = height = 0;
  }
}

}  // namespace

std::unique_ptr<SdlScreen> SdlScreen::open(const WindowOptions& options, std::string& error) {
  std::unique_ptr<SdlScreen> screen(new SdlScreen);
  screen->aspect_ = options.aspect;
  screen->scaling_ = options.scaling;
  screen->frame_.assign(kPagePixels, 0xFF000000u);
  screen->shown_ = screen->frame_.data();

  int usableWidth = 0, usableHeight = 0;
  usableDesktop(usableWidth, usableHeight);
  const int scale = openingScale(options.scale, options.aspect, usableWidth, usableHeight);
  const bool byScale = !options.size && !options.firstWindow;
  if (byScale && scale < options.scale)
    std::fprintf(stderr, "karpo: scale %d does not fit the desktop (%d x %d); using scale %d\n",
                 options.scale, usableWidth, usableHeight, scale);
  // The window as the player left it, or on a first run the largest that fits; first without its
  // frame, which is known once the window is there.
  const auto sized = [&](int frameWidth, int frameHeight) {
    if (byScale) return windowSizeFor(scale, options.aspect);
    if (options.size)
      return fittedWindowSize(*options.size, options.aspect, usableWidth, usableHeight, frameWidth,
                              frameHeight);
    return firstWindowSize(options.aspect, options.scaling, usableWidth, usableHeight, frameWidth,
                           frameHeight);
  };
  WindowSize size = sized(0, 0);
  screen->windowed_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height};
  // Shown once its way of presenting is settled: an OpenGL renderer makes SDL close the window and
  // open another, which would otherwise flash on the screen and go.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  SDL_Rect place = screen->windowed_;
  SDL_Rect desktop{};
  if (options.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_GetDisplayBounds(0, &desktop) == 0) place = desktop;
  }
  // The window's own surface must be the native framebuffer: SDL would otherwise put an OpenGL
  // texture behind it, and start OpenGL, on X11.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  screen->window_ = SDL_CreateWindow(kWindowTitle, place.x, place.y, place.w, place.h, flags);
  if (screen->window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!byScale && !options.fullscreen &&
      SDL_GetWindowBordersSize(screen->window_, &top, &left, &bottom, &right) == 0 &&
      top + left + bottom + right > 0) {
    const WindowSize framed = sized(left + right, top + bottom);
    if (framed != size) {
      size = framed;
      screen->windowed_.w = size.width;
      screen->windowed_.h = size.height;
      SDL_SetWindowSize(screen->window_, size.width, size.height);
      SDL_Rect area{};
      if (SDL_GetDisplayUsableBounds(0, &area) == 0)
        SDL_SetWindowPosition(screen->window_, area.x + (area.w - size.width) / 2,
                              area.y + (area.h - size.height) / 2);
    }
  }
  screen->setMinimumSize();
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  // The window's icon is the installed one: the walking figure.
  IconPicture icon = drawIcon(kWindowIconScale);
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.width, icon.height, 32,
                                                                icon.width * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(screen->window_, surface);
    SDL_FreeSurface(surface);
  }

  screen->presenter_ = makePresenter(screen->window_, options.renderer, error);
  if (!screen->presenter_) return nullptr;
  SDL_ShowWindow(screen->window_);
  screen->redraw();
  screen->present();
  return screen;
}

SdlScreen::~SdlScreen() {
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlScreen::show(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) {
  shown_ = frame;
  presenter_->draw(shown_, changed, whole, layout());
}

void SdlScreen::redraw() { presenter_->draw(shown_, {}, true, layout()); }

int SdlScreen::wholeScale() const {
  int width = 0, height = 0;
  presenter_->outputSize(width, height);
  return layoutPicture(width, height, aspect_, Scaling::integer).scale;
}

PictureLayout SdlScreen::layout() const {
  int width = 0, height = 0;
  presenter_->outputSize(width, height);
  return layoutPicture(width, height, aspect_, scaling_);
}

// The window is also moved over the whole display before it goes full screen, and put back
// afterwards: with no window manager (a bare X server) nothing else would resize it.
void SdlScreen::toggleFullscreen() {
  if (fullscreen()) {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_ShowCursor(SDL_ENABLE);
    return;
  }
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  SDL_Rect desktop{};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &desktop) == 0) {
    SDL_SetWindowPosition(window_, desktop.x, desktop.y);
    SDL_SetWindowSize(window_, desktop.w, desktop.h);
  }
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(SDL_DISABLE);
}

bool SdlScreen::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void SdlScreen::toggleAspect() {
  const PictureLayout before = layout();
  aspect_ = aspect_ == Aspect::square ? Aspect::fourThree : Aspect::square;
  setMinimumSize();
  if (!fullscreen()) {
    SDL_Rect now{};
    SDL_GetWindowPosition(window_, &now.x, &now.y);
    SDL_GetWindowSize(window_, &now.w, &now.h);
    if (beforeAspect_ && now.w == aspectSize_.x && now.h == aspectSize_.y) {
      SDL_SetWindowSize(window_, beforeAspect_->w, beforeAspect_->h);
      SDL_SetWindowPosition(window_, beforeAspect_->x, beforeAspect_->y);
      beforeAspect_.reset();
    } else {
      // The picture's width stays; its height follows the new shape.
      const int unitHeight = windowSizeFor(1, aspect_).height;
      const SDL_Point size{before.width, (before.width * unitHeight + kPageWidth / 2) / kPageWidth};
      int usableWidth = 0, usableHeight = 0;
      usableDesktop(usableWidth, usableHeight);
      const bool fits = usableWidth <= 0 || (size.x <= usableWidth && size.y <= usableHeight);
      if (fits && (size.x != now.w || size.y != now.h)) {
        beforeAspect_ = now;
        aspectSize_ = size;
        SDL_SetWindowSize(window_, size.x, size.y);
      } else {
        beforeAspect_.reset();
      }
    }
  }
}

void SdlScreen::toggleScaling() { scaling_ = scaling_ == Scaling::fit ? Scaling::integer : Scaling::fit; }

void SdlScreen::targetsLost() { presenter_->targetsLost(); }

void SdlScreen::setMinimumSize() {
  const WindowSize least = windowSizeFor(1, aspect_);
  SDL_SetWindowMinimumSize(window_, least.width, least.height);
}

int SdlScreen::refreshRate() const {
  SDL_DisplayMode mode{};
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool SdlScreen::readBack(std::vector<std::uint32_t>& pixels, int& width, int& height) const {
  return presenter_->readBack(pixels, width, height);
}

}  // namespace karpo
