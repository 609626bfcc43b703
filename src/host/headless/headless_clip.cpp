// The moving picture of a headless run, see headless_clip.h.
#include "host/headless/headless_clip.h"

#include <algorithm>

#include "core/pacing.h"

namespace karpo {

void HeadlessClip::take(Display& display, std::int64_t atMs, std::int64_t showMs) {
  const TextCursorMark cursor = textCursorAt(display, atMs, kTextCursorBlinkMs);
  if (!clip_) {
    frame_.resize(kPagePixels);
    composeFrame(display, frame_.data(), kPageWidth, cursor);
    cursor_ = cursor;
    display.clearChangedTiles();
    std::vector<std::uint32_t> colours;
    for (std::uint16_t colour : display.palette()) colours.push_back(pixelOfColour(colour));
    clip_.emplace(colours);
    clip_->show(frame_.data(), {}, true, showMs);
    return;
  }
  // A cursor that blinked or moved: the cells it left and took are drawn again.
  if (cursor != cursor_) {
    for (const TextCursorMark& mark : {cursor_, cursor})
      if (mark.lit) display.markCellsChanged(mark.row, mark.column, mark.column);
    cursor_ = cursor;
  }
  if (!display.changedTiles().any()) return;
  composeChanged(display, display.changedTiles(), frame_.data());
  drawTextCursor(cursor, frame_.data());
  const std::vector<PictureRect> changed = changedRectangles(display.changedTiles());
  display.clearChangedTiles();
  clip_->show(frame_.data(), changed, false, showMs);
}

void HeadlessClip::timePasses(Display& display, std::int64_t nowMs, int ms) {
  const std::int64_t end = nowMs + ms;
  if (ms <= 0 || end <= fromMs_ || (toMs_ && nowMs >= *toMs_)) return;
  take(display, nowMs, std::max(nowMs, fromMs_));
  if (!display.textCursorShown()) return;
  // The cursor blinks with game time, also within a pass.
  for (std::int64_t t = (nowMs / kTextCursorBlinkMs + 1) * kTextCursorBlinkMs;
       t < end && (!toMs_ || t < *toMs_); t += kTextCursorBlinkMs)
    take(display, t, std::max(t, fromMs_));
}

std::string HeadlessClip::finish(Display& display, std::int64_t nowMs, std::string& error) {
  if (!clip_ && nowMs < fromMs_) {
    error = "the run ended " + std::to_string(nowMs) + " ms into the game, before --from " +
            std::to_string(fromMs_);
    return {};
  }
  // The last picture, as the final snapshot has it.
  if (!toMs_ || nowMs < *toMs_) take(display, nowMs, nowMs);
  return clip_->finish(toMs_ ? std::min(nowMs, *toMs_) : nowMs, error);
}

}  // namespace karpo
