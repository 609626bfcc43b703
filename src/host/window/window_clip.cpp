// Shift+F12's moving pictures, see window_clip.h.
#include "host/window/window_clip.h"

#include <cmath>

namespace karpo {

namespace {

// Keeps the palette's order, so an entry's position here is its palette index.
std::vector<std::uint32_t> paletteColours(const Display& display) {
  std::vector<std::uint32_t> colours;
  for (std::uint16_t colour : display.palette()) colours.push_back(pixelOfColour(colour));
  return colours;
}

}  // namespace

WindowClip::WindowClip(const Display& display) : stem_(pictureStem()), clip_(paletteColours(display)) {}

void WindowClip::presented(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole,
                           double nowMs) {
  // Rounds the clock reading itself, not the gap since the last frame, so rounding errors don't
  // add up: 16.7, 33.3 and 50.0 become 17, 33 and 50.
  clip_.show(frame, changed, whole, std::llround(nowMs));
}

std::optional<SavedPicture> WindowClip::save(const std::filesystem::path& dir, double nowMs,
                                             std::string& error) {
  // An empty result means there is nothing to save, so no file is made.
  const std::string gif = clip_.finish(std::llround(nowMs), error);
  if (gif.empty()) return std::nullopt;
  return saveNewPicture(dir, stem_, ".gif", gif, error);
}

}  // namespace karpo
