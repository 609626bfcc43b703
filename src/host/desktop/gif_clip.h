// A moving picture of the screen as an animated GIF (giflib): the 640 x 400 pictures the window
// shows, each from a moment of game time, as few bytes as the format allows.
//
//   GifClip clip(paletteColours);                        // the colours likely on screen
//   clip.show(frame, changed, whole, gameMs);            // every time the picture changes
//   std::string gif = clip.finish(endMs, error);         // the file's bytes
//
// The file: one global colour table (the colours given and those of the first picture, at most
// 256); a frame whose colours are not all in it carries a table of its own (the palette changed).
// Every frame after the first is only the rectangle that changed, drawn over what was shown
// before it (disposal "leave in place"), its unchanged pixels transparent where the table has a
// colour to spare. The delays come from game time in hundredths of a second, counted from the
// clip's first moment and rounded down there, so the delays always add up to the time covered.
// A picture shown for less than two hundredths gives way to the one after it (GIF players show a
// shorter delay as a tenth of a second, so such a frame would slow the clip down). The clip loops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/changed_tiles.h"

namespace karpo {

class GifClip {
 public:
  // `colours`: 0xAARRGGBB colours for the global table (the game's palette, say); the first
  // picture's own colours are added to them.
  explicit GifClip(const std::vector<std::uint32_t>& colours);
  ~GifClip();
  GifClip(const GifClip&) = delete;
  GifClip& operator=(const GifClip&) = delete;

  // The picture `frame` (640 x 400 0xAARRGGBB pixels, rows of 640) is shown from game time `ms` on
  // (never earlier than the last moment given). Only the rectangles `changed` can differ from the
  // picture given last, or any pixel with `whole` (always so the first time).
  void show(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole, std::int64_t ms);

  // The clip ends at game time `ms`: the GIF file's bytes. Empty, with the reason in `error`, when
  // no picture was shown or the file could not be made.
  std::string finish(std::int64_t ms, std::string& error);

 private:
  struct Encoder;

  // Hundredths of a second from the clip's start to game time `ms`, rounded down.
  std::int64_t hundredthsAt(std::int64_t ms) const;
  // Writes the frame held (the pictures since prev_ up to cur_) as shown for `delay` hundredths.
  void writeHeld(std::int64_t delay);
  void writeFrame(const PictureRect& rect, bool opaque, int delay);
  void fail(const std::string& what);

  std::vector<std::uint32_t> colours_;  // the global table, as it will be once the file starts
  std::vector<std::uint32_t> prev_;     // what a player of the file shows before the frame held
  std::vector<std::uint32_t> cur_;      // the picture shown now: the frame held drawn over prev_
  bool started_ = false;
  std::int64_t startMs_ = 0;
  std::int64_t lastMs_ = 0;
  // The frame held, not written until its delay is known: where it can differ from prev_, from
  // which hundredth it shows, and whether it is the first (the whole picture, nothing transparent).
  PictureRect heldBound_;
  std::int64_t heldStart_ = 0;
  bool heldFirst_ = true;
  std::string out_;    // the file's bytes so far
  std::string error_;  // the first failure
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace karpo
