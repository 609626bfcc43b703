// The surface presenter: the window's own surface, the changed rectangles scaled on the processor.
#include <algorithm>

#include "display/display.h"
#include "host/desktop/picture_scaler.h"
#include "host/window/presenter_makers.h"

namespace karpo {

namespace {

// Presenter rectangles and SDL's hold the same four numbers in the same units, surface pixels, so
// nothing is rescaled here.
SDL_Rect toSdl(const PictureRect& r) { return {r.x, r.y, r.width, r.height}; }

// ---------------------------------------------------------------- the window's own surface

class SurfacePresenter : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

  // The first SDL_GetWindowSurface call creates the surface, so this is both set-up and test. The
  // other methods ask for the surface afresh, because a resize invalidates the old pointer.
  bool ready() { return SDL_GetWindowSurface(window_) != nullptr; }

  void outputSize(int& width, int& height) const override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface != nullptr) {
      width = surface->w;
      height = surface->h;
    } else {
      SDL_GetWindowSize(window_, &width, &height);
    }
  }

  void draw(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole,
            const PictureLayout& layout) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    // Both sizes start at -1, so the first draw always comes in here. After a resize or a new
    // layout the old pixels no longer match the scaler's mapping, so the changed rectangles alone
    // would not do and the whole picture is redrawn.
    if (surface->w != width_ || surface->h != height_ || !(layout == layout_)) {
      width_ = surface->w;
      height_ = surface->h;
      layout_ = layout;
      scaler_.setLayout(layout, width_, height_);
      whole = true;
    }
    // Pixels the surface takes as they are (XRGB8888) are scaled straight into it; any other
    // format goes through a copy in that form.
    const bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000u &&
                        surface->format->Gmask == 0xFF00u && surface->format->Bmask == 0xFFu;
    if (!direct) copy_.resize(static_cast<std::size_t>(width_) * height_);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    std::uint32_t* out = direct ? static_cast<std::uint32_t*>(surface->pixels) : copy_.data();
    // Counted in pixels, not bytes: a surface pitch of 3200 bytes gives 800. Rows of the surface
    // may be padded, those of the copy never are.
    const int pitch = direct ? surface->pitch / 4 : width_;
    std::vector<PictureRect> sent;
    if (whole) {
      // Opaque black goes down first, so what the scaled picture leaves uncovered holds nothing
      // from an earlier layout.
      for (int y = 0; y < height_; ++y)
        std::fill_n(out + static_cast<std::ptrdiff_t>(y) * pitch, width_, 0xFF000000u);
      scaler_.scale(frame, {0, 0, kPageWidth, kPageHeight}, out, pitch);
      sent.push_back({0, 0, width_, height_});
      whole_ = true;
    } else {
      for (const PictureRect& r : changed) {
        const PictureRect o = scaler_.outputRect(r);
        if (o.width <= 0 || o.height <= 0) continue;
        scaler_.scale(frame, r, out, pitch);
        sent.push_back(o);
      }
    }
    // Drawn after the picture at every draw, since a scaled rectangle may just have gone over it.
    if (caption_) {
      // The line over the window's foot, clipped to the surface.
      const Caption& c = *caption_;
      // A caption 100 wide at x = -10 on a surface 80 wide gives left 0 and right 80: each row
      // copies 80 pixels, starting at the caption's column 10.
      const int left = std::max(0, c.x), top = std::max(0, c.y);
      const int right = std::min(width_, c.x + c.width), bottom = std::min(height_, c.y + c.height);
      for (int y = top; y < bottom; ++y)
        std::copy_n(c.pixels.data() + static_cast<std::ptrdiff_t>(y - c.y) * c.width + (left - c.x),
                    std::max(0, right - left), out + static_cast<std::ptrdiff_t>(y) * pitch + left);
      if (right > left && bottom > top) sent.push_back({left, top, right - left, bottom - top});
    }
    // Only the rectangles touched in this draw are converted, and before the unlock, as this
    // writes the surface's pixels.
    if (!direct) {
      for (const PictureRect& o : sent) {
        auto* target = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(o.y) * surface->pitch +
                       o.x * surface->format->BytesPerPixel;
        SDL_ConvertPixels(o.width, o.height, SDL_PIXELFORMAT_ARGB8888,
                          copy_.data() + static_cast<std::ptrdiff_t>(o.y) * width_ + o.x, width_ * 4,
                          surface->format->format, target, surface->pitch);
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // Added to, not replaced: several draws before one present() still show all their rectangles.
    for (const PictureRect& o : sent) pending_.push_back(toSdl(o));
  }

  void present() override {
    // A whole update covers the listed rectangles too. Both marks are then cleared, so a present()
    // with no draw before it sends nothing.
    if (whole_) {
      SDL_UpdateWindowSurface(window_);
    } else if (!pending_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, pending_.data(), static_cast<int>(pending_.size()));
    }
    pending_.clear();
    whole_ = false;
  }

  bool readBack(std::vector<std::uint32_t>& pixels, int& width, int& height) const override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    width = surface->w;
    height = surface->h;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const int status = SDL_ConvertPixels(width, height, surface->format->format, surface->pixels,
                                         surface->pitch, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // The top byte is set whatever the surface kept there: 0x00123456 reads back as 0xFF123456.
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;
    return status == 0;
  }

  std::string name() const override { return "surface"; }

 private:
  SDL_Window* window_;
  PictureScaler scaler_;
  PictureLayout layout_{};
  int width_ = -1, height_ = -1;
  std::vector<std::uint32_t> copy_;
  std::vector<SDL_Rect> pending_;
  bool whole_ = false;
};

}  // namespace

std::unique_ptr<Presenter> makeSurface(SDL_Window* window, std::string& error) {
  auto presenter = std::make_unique<SurfacePresenter>(window);
  if (!presenter->ready()) {
    error = std::string("cannot draw in the window's surface: ") + SDL_GetError();
    return nullptr;
  }
  return presenter;
}

}  // namespace karpo
