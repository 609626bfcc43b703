// Shift+F12: a moving picture of what the window shows, from the press that starts it to the one
// that stops it, every frame as it was presented and for as long as it was in view, saved beside
// F12's pictures under the same kind of name: karpo-YYYYMMDD-HHMMSS.gif, the moment it started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/changed_tiles.h"
#include "display/display.h"
#include "host/desktop/gif_clip.h"
#include "host/desktop/picture_file.h"

namespace karpo {

class WindowClip {
 public:
  // Starts now, its colours first those of the display's palette; the first frame is the next
  // presented (ask the host for a whole one).
  explicit WindowClip(const Display& display);

  // A frame presented at `nowMs` of the window's steady clock.
  void presented(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole,
                 double nowMs);
  // Ends the clip at `nowMs` and saves it in `dir` (empty: the current directory); nothing, with
  // the reason in `error`, when it cannot be saved.
  std::optional<SavedPicture> save(const std::filesystem::path& dir, double nowMs, std::string& error);

 private:
  std::string stem_;
  GifClip clip_;
};

}  // namespace karpo
