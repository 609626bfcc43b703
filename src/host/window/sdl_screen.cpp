// The window and the picture in it.
#include "host/window/sdl_screen.h"

#include <algorithm>

#include "display/composer.h"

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

  int usableWidth = 0, usableHeight = 0;
  usableDesktop(usableWidth, usableHeight);
  const int scale = openingScale(options.scale, options.aspect, usableWidth, usableHeight);
  const WindowSize size = windowSizeFor(scale, options.aspect);
  screen->windowed_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height};
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Rect place = screen->windowed_;
  SDL_Rect desktop{};
  if (options.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_GetDisplayBounds(0, &desktop) == 0) place = desktop;
  }
  screen->window_ = SDL_CreateWindow("karpo", place.x, place.y, place.w, place.h, flags);
  if (screen->window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  screen->setMinimumSize();
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);

  // The game sets its own pace, so no vsync is asked for (it cannot be relied on anyway).
  screen->renderer_ = SDL_CreateRenderer(screen->window_, -1, SDL_RENDERER_ACCELERATED);
  if (screen->renderer_ == nullptr)
    screen->renderer_ = SDL_CreateRenderer(screen->window_, -1, SDL_RENDERER_SOFTWARE);
  if (screen->renderer_ == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(screen->renderer_, &info) == 0)
    screen->targetsWork_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  screen->texture_ = SDL_CreateTexture(screen->renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, kPageWidth, kPageHeight);
  if (screen->texture_ == nullptr) {
    error = std::string("cannot make the picture's texture: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetTextureScaleMode(screen->texture_, SDL_ScaleModeNearest);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(screen->texture_, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < kPageHeight; ++y)
      SDL_memset4(static_cast<std::uint8_t*>(pixels) + y * pitch, 0xFF000000u, kPageWidth);
    SDL_UnlockTexture(screen->texture_);
  }
  screen->redraw();
  screen->present();
  return screen;
}

SdlScreen::~SdlScreen() {
  if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlScreen::render(const Display& display) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    composeFrame(display, static_cast<std::uint32_t*>(pixels),
                 pitch / static_cast<int>(sizeof(std::uint32_t)));
    SDL_UnlockTexture(texture_);
  }
  redraw();
}

void SdlScreen::redraw() {
  const PictureLayout place = layout();
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_Texture* source = texture_;
  if (place.smooth && targetsWork_) {
    // Rows repeated by whole numbers (and columns by the scale) into the intermediate picture;
    // the linear pass to the screen then only blends rows, the columns meet texel centres.
    const int width = kPageWidth * place.scale, height = kPageHeight * place.rowRepeat;
    if (intermediate_ == nullptr || width != intermediateWidth_ || height != intermediateHeight_) {
      if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
      intermediate_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, width, height);
      intermediateWidth_ = width;
      intermediateHeight_ = height;
      if (intermediate_ != nullptr) SDL_SetTextureScaleMode(intermediate_, SDL_ScaleModeLinear);
    }
    if (intermediate_ != nullptr && SDL_SetRenderTarget(renderer_, intermediate_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = intermediate_;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &target);
}

PictureLayout SdlScreen::layout() const {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) SDL_GetWindowSize(window_, &width, &height);
  return layoutPicture(width, height, aspect_);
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
  aspect_ = aspect_ == Aspect::square ? Aspect::fourThree : Aspect::square;
  setMinimumSize();
  redraw();
}

void SdlScreen::targetsLost() {
  if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
  intermediate_ = nullptr;
  redraw();
}

void SdlScreen::setMinimumSize() {
  const WindowSize least = windowSizeFor(1, aspect_);
  SDL_SetWindowMinimumSize(window_, least.width, least.height);
}

std::string SdlScreen::rendererName() const {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr ? info.name : "";
}

int SdlScreen::refreshRate() const {
  SDL_DisplayMode mode{};
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool SdlScreen::readBack(std::vector<std::uint32_t>& pixels, int& width, int& height) const {
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                              width * static_cast<int>(sizeof(std::uint32_t))) == 0;
}

}  // namespace karpo
