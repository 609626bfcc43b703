// --gif: a moving picture of a headless run, what the window would show at every moment of game
// time from --from to --to, the typed line's blinking cursor included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/composer.h"
#include "display/display.h"
#include "host/desktop/gif_clip.h"

namespace karpo {

class HeadlessClip {
 public:
  HeadlessClip(std::int64_t fromMs, std::optional<std::int64_t> toMs) : fromMs_(fromMs), toMs_(toMs) {}

  // Game time passes from `nowMs` for `ms`, the display showing what it shows now.
  void timePasses(Display& display, std::int64_t nowMs, int ms);
  // The run has ended at `nowMs`, the display showing its last picture: the GIF file's bytes, or
  // empty with the reason in `error`.
  std::string finish(Display& display, std::int64_t nowMs, std::string& error);

 private:
  // The picture at `atMs` goes into the clip, shown from `showMs`.
  void take(Display& display, std::int64_t atMs, std::int64_t showMs);

  std::int64_t fromMs_;
  std::optional<std::int64_t> toMs_;
  std::optional<GifClip> clip_;
  std::vector<std::uint32_t> frame_;  // the picture as the clip has it now
  TextCursorMark cursor_;             // the typed line's cursor as frame_ has it
};

}  // namespace karpo
