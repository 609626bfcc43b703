// The window and the picture in it.
#include "host/window/sdl_screen.h"

#include <algorithm>
#include <cstdio>

#include "display/composer.h"
#include "display/glyphs.h"
#include "host/desktop/icon.h"
#include "host/window/window_frame.h"

namespace karpo {

namespace {

// How long a window manager may take to tell the new window's frame: it does so as it maps the
// window, so this is waited for only on a machine too busy to answer.
constexpr int kFramePatienceMs = 3000;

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
  // frame, which is known once the window is shown.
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
  // Its frame is known once the window is mapped: the window then fits the usable area with its
  // frame (the first window and a remembered size; a scale is the player's own), centred there.
  const std::optional<WindowFrame> frame =
      options.fullscreen ? std::nullopt : waitForFrame(screen->window_, kFramePatienceMs);
  if (frame) {
    if (!byScale) size = sized(frame->width(), frame->height());
    screen->windowed_.w = size.width;
    screen->windowed_.h = size.height;
    SDL_SetWindowSize(screen->window_, size.width, size.height);
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) == 0) {
      // SDL places the window inside its frame.
      const int x = area.x + frame->left + (area.w - size.width - frame->width()) / 2;
      const int y = area.y + frame->top + (area.h - size.height - frame->height()) / 2;
      SDL_SetWindowPosition(screen->window_, std::max(x, area.x + frame->left),
                            std::max(y, area.y + frame->top));
    }
  }
  screen->redraw();
  screen->present();
  return screen;
}

SdlScreen::~SdlScreen() {
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

namespace {

constexpr std::uint32_t kCaptionInk = 0xFFE0E0E0u;
constexpr std::uint32_t kCaptionPaper = 0xFF303030u;

// The caption's line for a window of this size, in the text layer's own font: twice its size where
// the window is wide enough, cut to what fits.
Caption captionFor(const std::string& words, int width, int height, const PictureLayout& place) {
  std::string text;
  for (const unsigned char c : words) {
    if (c >= 0x80 && c < 0xC0) continue;  // the rest of a character written in several bytes
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  const auto cells = static_cast<int>(text.size());
  const int scale = width >= 2 * (8 * cells + 16) ? 2 : 1;
  const int fits = std::max(0, width / scale / 8 - 2);
  if (cells > fits) text.resize(static_cast<std::size_t>(fits));
  Caption caption;
  caption.width = (8 * static_cast<int>(text.size()) + 16) * scale;
  caption.height = 24 * scale;
  caption.pixels.assign(static_cast<std::size_t>(caption.width) * caption.height, kCaptionPaper);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t* glyph = halfGlyph(static_cast<std::uint8_t>(text[i]));
    if (glyph == nullptr) continue;
    for (int row = 0; row < 16 * scale; ++row)
      for (int column = 0; column < 8 * scale; ++column)
        if (glyph[row / scale] & (0x80 >> (column / scale)))
          caption.pixels[static_cast<std::size_t>(4 * scale + row) * caption.width +
                         static_cast<std::size_t>((8 + 8 * static_cast<int>(i)) * scale + column)] =
              kCaptionInk;
  }
  caption.x = (width - caption.width) / 2;
  const int below = height - (place.y + place.height);
  caption.y = below >= caption.height ? place.y + place.height + (below - caption.height) / 2
                                      : height - caption.height;
  return caption;
}

}  // namespace

void SdlScreen::setCaption(std::string words) {
  captionWords_ = std::move(words);
  placeCaption();
}

bool SdlScreen::captionBesidePicture() const {
  if (!caption_) return false;
  const PictureLayout place = layout();
  return caption_->y >= place.y + place.height;
}

bool SdlScreen::placeCaption() {
  int width = 0, height = 0;
  presenter_->outputSize(width, height);
  const PictureLayout place = layout();
  // Drawn again only when the words or the window changed.
  if (captionWords_ == captionDrawn_.words && width == captionDrawn_.width &&
      height == captionDrawn_.height && place == captionDrawn_.place)
    return false;
  captionDrawn_ = {captionWords_, width, height, place};
  std::optional<Caption> caption;
  if (!captionWords_.empty()) caption = captionFor(captionWords_, width, height, place);
  if (caption == caption_) return false;
  caption_ = caption;
  presenter_->setCaption(std::move(caption));
  return true;
}

void SdlScreen::show(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) {
  shown_ = frame;
  // A caption that moved or went leaves the picture and the black to be drawn again whole.
  if (placeCaption()) whole = true;
  presenter_->draw(shown_, changed, whole, layout());
}

void SdlScreen::redraw() {
  placeCaption();
  presenter_->draw(shown_, {}, true, layout());
}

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
  const Aspect was = aspect_;
  aspect_ = aspect_ == Aspect::square ? Aspect::fourThree : Aspect::square;
  if (fullscreen()) {
    setMinimumSize();
    return;
  }
  SDL_Rect now{};
  SDL_GetWindowPosition(window_, &now.x, &now.y);
  SDL_GetWindowSize(window_, &now.w, &now.h);
  // A window of another size than the last toggle left is one the player made: the toggles start
  // from it again.
  if (!chosen_ || now.w != aspectSize_.x || now.h != aspectSize_.y) {
    chosen_ = now;
    chosenAspect_ = was;
  }
  SDL_Rect next = *chosen_;
  if (aspect_ != chosenAspect_) {
    // The chosen window's picture keeps its width; its height follows the new shape, when that fits
    // the desktop with the window's frame. Else the window stays as the player chose it.
    const PictureLayout chosenPicture = layoutPicture(chosen_->w, chosen_->h, chosenAspect_, scaling_);
    const int unitHeight = windowSizeFor(1, aspect_).height;
    const SDL_Point size{chosenPicture.width,
                         (chosenPicture.width * unitHeight + kPageWidth / 2) / kPageWidth};
    int usableWidth = 0, usableHeight = 0;
    usableDesktop(usableWidth, usableHeight);
    const WindowFrame frame = knownFrame(window_);
    if (usableWidth <= 0 ||
        (size.x + frame.width() <= usableWidth && size.y + frame.height() <= usableHeight)) {
      next.w = size.x;
      next.h = size.y;
    }
    next.x = now.x;
    next.y = now.y;
  }
  aspectSize_ = {next.w, next.h};
  // The new shape's least size first (SDL grows a smaller window to it at once), then the size.
  setMinimumSize();
  SDL_Point grown{};
  SDL_GetWindowSize(window_, &grown.x, &grown.y);
  if (next.w != grown.x || next.h != grown.y) SDL_SetWindowSize(window_, next.w, next.h);
  if (next.x != now.x || next.y != now.y) SDL_SetWindowPosition(window_, next.x, next.y);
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
