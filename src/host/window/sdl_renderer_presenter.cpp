// The renderer presenter: an SDL renderer, only the changed rectangles uploaded.
#include <algorithm>

#include "display/display.h"
#include "host/desktop/picture_scaler.h"
#include "host/window/presenter_makers.h"

namespace karpo {

namespace {

// Keeps the game's picture in a streaming texture and composes the window from it at each draw.
// makeRenderer picks the SDL renderer, hands it to a RendererPresenter and calls makeTexture,
// which has to succeed before the first draw. A draw uploads pixels, picks the source (the plain
// texture, an enlarged intermediate or a copy smoothed on the CPU), then clears, copies and adds
// the caption; the result shows at present. The derived textures are made when first needed and
// kept between draws, so a change of layout or lost targets only costs making them again.
SDL_Rect toSdl(const PictureRect& r) { return {r.x, r.y, r.width, r.height}; }

// ---------------------------------------------------------------- an SDL renderer

class RendererPresenter : public Presenter {
 public:
  // Takes over the renderer, which the destructor destroys; the window is only borrowed and must
  // outlive this object. If the renderer's info cannot be read, the name stays empty and targets
  // are assumed to work, so smoothing goes through the intermediate.
  RendererPresenter(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
      targetsWork_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
      if (info.name != nullptr) name_ = info.name;
    }
    // SDL's software renderer smooths with sampling of its own; the picture is then smoothed here,
    // as the window surface does it, so that every way shows the same picture.
    smoothHere_ = name_ == "software" || !targetsWork_;
  }
  ~RendererPresenter() override {
    // Textures go before the renderer: SDL_DestroyRenderer frees the textures still belonging to
    // it, and destroying one afterwards would use a dead pointer.
    if (captionTexture_ != nullptr) SDL_DestroyTexture(captionTexture_);
    if (smoothed_ != nullptr) SDL_DestroyTexture(smoothed_);
    if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  bool makeTexture(std::string& error) {
    // SDL reads this hint when a texture is created, so it also covers the caption and the
    // smoothed picture, which set no scale mode of their own.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kPageWidth,
                                 kPageHeight);
    if (texture_ == nullptr) {
      error = std::string("cannot make the picture's texture: ") + SDL_GetError();
      return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
  }

  void outputSize(int& width, int& height) const override {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0)
      SDL_GetWindowSize(window_, &width, &height);
  }

  void draw(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole,
            const PictureLayout& place) override {
    if (whole) {
      // The pitch is in bytes: four for each pixel of a full frame row.
      SDL_UpdateTexture(texture_, nullptr, frame, kPageWidth * 4);
    } else {
      for (const PictureRect& r : changed) {
        const SDL_Rect area = toSdl(r);
        // The source pointer starts at the rectangle's first pixel while the pitch stays that of
        // the full frame. With rows of 640 pixels, a rectangle at x 8, y 16 starts 16 * 640 + 8 =
        // 10248 pixels in.
        SDL_UpdateTexture(texture_, &area, frame + static_cast<std::ptrdiff_t>(r.y) * kPageWidth + r.x,
                          kPageWidth * 4);
      }
    }
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_Texture* source = texture_;
    if (place.smooth && smoothHere_) {
      source = smoothedPicture(frame, changed, whole, place);
    } else if (place.smooth) {
      // Columns and rows repeated by whole numbers into the intermediate picture; the linear pass
      // to the screen then only shrinks, by less than one repeated pixel a source pixel.
      const int width = kPageWidth * place.scale, height = kPageHeight * place.rowRepeat;
      // Remade only when the repeat counts change: scale 2 and rowRepeat 2 give 1280 x 800. If
      // creation fails the pointer stays null, the plain texture is drawn instead, and the next
      // smooth draw tries again.
      if (intermediate_ == nullptr || width != intermediateWidth_ || height != intermediateHeight_) {
        if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
        intermediate_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        intermediateWidth_ = width;
        intermediateHeight_ = height;
        if (intermediate_ != nullptr) SDL_SetTextureScaleMode(intermediate_, SDL_ScaleModeLinear);
      }
      if (intermediate_ != nullptr && SDL_SetRenderTarget(renderer_, intermediate_) == 0) {
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        // Drawing must return to the window here, or the clear and copies below would land in the
        // intermediate.
        SDL_SetRenderTarget(renderer_, nullptr);
        source = intermediate_;
      }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Cleared at each draw because SDL leaves the back buffer undefined after a present; this also
    // blackens the borders around the picture.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &target);
    drawCaption();
  }
  void drawCaption() {
    if (captionChanged_) {
      // Lowered before the texture is made, so a failed creation is not repeated at each draw but
      // waits until the flag is raised again.
      captionChanged_ = false;
      if (captionTexture_ != nullptr) SDL_DestroyTexture(captionTexture_);
      captionTexture_ = nullptr;
      if (caption_ && caption_->width > 0 && caption_->height > 0) {
        captionTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                            caption_->width, caption_->height);
        if (captionTexture_ != nullptr)
          SDL_UpdateTexture(captionTexture_, nullptr, caption_->pixels.data(), caption_->width * 4);
      }
    }
    if (caption_ && captionTexture_ != nullptr) {
      const SDL_Rect where{caption_->x, caption_->y, caption_->width, caption_->height};
      SDL_RenderCopy(renderer_, captionTexture_, nullptr, &where);
    }
  }

  void present() override { SDL_RenderPresent(renderer_); }

  // The picture at its size on the screen, smoothed by the scaler: only the changed part again.
  SDL_Texture* smoothedPicture(const std::uint32_t* frame, const std::vector<PictureRect>& changed,
                               bool whole, const PictureLayout& place) {
    PictureLayout alone = place;
    // The position is left out of the comparison, so a picture that only moves, say from x 100 to
    // x 120, keeps its smoothed copy.
    alone.x = alone.y = 0;
    if (smoothed_ == nullptr || !(alone == smoothedLayout_)) {
      if (smoothed_ != nullptr) SDL_DestroyTexture(smoothed_);
      smoothed_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    place.width, place.height);
      // Falls back to the unsmoothed texture; with smoothed_ still null, the next draw tries
      // again.
      if (smoothed_ == nullptr) return texture_;
      smoothedLayout_ = alone;
      scaler_.setLayout(alone, place.width, place.height);
      smoothedPixels_.assign(static_cast<std::size_t>(place.width) * place.height, 0xFF000000u);
      // The new texture and buffer hold nothing of the picture yet, so the changed rectangles
      // alone would leave the rest black.
      whole = true;
    }
    const std::vector<PictureRect> all{{0, 0, kPageWidth, kPageHeight}};
    for (const PictureRect& r : whole ? all : changed) {
      // A source rectangle is mapped to the screen pixels it affects; those are rescaled into the
      // kept buffer, and only that area is uploaded.
      const PictureRect o = scaler_.outputRect(r);
      if (o.width <= 0 || o.height <= 0) continue;
      scaler_.scale(frame, r, smoothedPixels_.data(), place.width);
      const SDL_Rect area = toSdl(o);
      SDL_UpdateTexture(smoothed_, &area,
                        smoothedPixels_.data() + static_cast<std::ptrdiff_t>(o.y) * place.width + o.x,
                        place.width * 4);
    }
    return smoothed_;
  }

  bool readBack(std::vector<std::uint32_t>& pixels, int& width, int& height) const override {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                width * static_cast<int>(sizeof(std::uint32_t))) == 0;
  }

  std::string name() const override { return name_; }

  void targetsLost() override {
    // The pointers are cleared so that the next smooth draw makes the textures anew. Neither needs
    // a whole draw from the caller: the intermediate is refilled at each use, and smoothedPicture
    // redoes everything for a new texture.
    if (intermediate_ != nullptr) SDL_DestroyTexture(intermediate_);
    intermediate_ = nullptr;
    if (smoothed_ != nullptr) SDL_DestroyTexture(smoothed_);
    smoothed_ = nullptr;
  }

 private:
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;         // 640 x 400, streaming, nearest
  SDL_Texture* captionTexture_ = nullptr;  // the caption's line, as it is
  SDL_Texture* intermediate_ = nullptr;    // 640 scale x 400 rowRepeat, render target, linear
  int intermediateWidth_ = 0;
  int intermediateHeight_ = 0;
  bool targetsWork_ = true;
  std::string name_;
  bool smoothHere_ = false;
  SDL_Texture* smoothed_ = nullptr;  // smoothHere_: the picture at its size on the screen
  // Kept with x and y at zero, as smoothedPicture compares it.
  PictureLayout smoothedLayout_{};
  PictureScaler scaler_;
  std::vector<std::uint32_t> smoothedPixels_;
};

// GL_RENDERER of the renderer's context, which SDL leaves current; empty when it is no GL one.
std::string glRendererOf(const std::string& rendererName) {
  // A prefix test, so "opengl" and "opengles2" both pass.
  if (rendererName.rfind("opengl", 0) != 0) return "";
  using GetString = const unsigned char* (*)(unsigned);
  // Looked up through SDL, so nothing here has to link against OpenGL.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return "";
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* text = getString(kGlRenderer);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::unique_ptr<Presenter> makeRenderer(SDL_Window* window, bool onlyHardware, std::string& error) {
  // The game sets its own pace, so no vsync is asked for (it cannot be relied on anyway).
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr && !onlyHardware) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  if (onlyHardware) {
    SDL_RendererInfo info{};
    const std::string name =
        SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr ? info.name : "";
    // Refusing a software renderer leaves `error` untouched, so a null result with onlyHardware
    // may carry no reason.
    if (drawsInSoftware(name, glRendererOf(name))) {
      SDL_DestroyRenderer(renderer);
      return nullptr;
    }
  }
  auto presenter = std::make_unique<RendererPresenter>(window, renderer);
  // The presenter already owns the renderer, so returning here destroys it too.
  if (!presenter->makeTexture(error)) return nullptr;
  return presenter;
}

}  // namespace karpo
