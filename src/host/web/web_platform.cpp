// The page as a platform of the real-time host: its events, its clock, its canvas.
#include "host/web/web_platform.h"

#include <emscripten.h>

#include "host/shared/picture_layout.h"
#include "host/shared/player_words.h"
#include "host/web/page_bridge.h"
#include "host/web/web_keys.h"
#include "host/web/web_page.h"
#include "host/web/web_replay.h"

#include <string_view>
#include <utility>

namespace karpo {

namespace {

// Kept outside any platform: settings made between games wait here, and each new WebPlatform
// copies them in its constructor.
Controls pageControls;           // the page's settings'
WebPlatform* playing = nullptr;  // the running game's platform

std::string_view trimmedSetting(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// For example 0xFF102030 becomes 0xFF302010, which lies in memory as the bytes 10 20 30 FF: red,
// green, blue, alpha. Alpha and green keep their places; red and blue change theirs.
std::uint32_t toRgba(std::uint32_t argb) {
  // 0xAARRGGBB to the canvas's bytes R, G, B, A (a little-endian word 0xAABBGGRR).
  return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

}  // namespace

WebPlatform::WebPlatform(Display& display)
    : rgba_(static_cast<std::size_t>(kPagePixels) * 4), host_(display, *this) {
  input_.setControls(pageControls);
  playing = this;
}

WebPlatform::~WebPlatform() {
  // The test keeps a platform made later from being forgotten when an earlier one is destroyed.
  if (playing == this) playing = nullptr;
}

std::string takeControlLines(std::string_view text) {
  std::string said;
  Controls controls;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmedSetting(text.substr(0, end));
    // Without a newline the rest is empty and the loop ends; a newline at the very end adds no
    // further line. So "a\nb" and "a\nb\n" both give two lines.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank lines and # lines are skipped, so the number in a message is the line's
    // place in the player's own text.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    // The first = splits the line, so a later one belongs to the value. A line without = is
    // refused before takeLine is asked, since there is no name to give it.
    if (eq == std::string_view::npos ||
        controls.takeLine(trimmedSetting(line.substr(0, eq)), trimmedSetting(line.substr(eq + 1))) !=
            Controls::Line::taken)
      said +=
          "line " + std::to_string(number) + " is not understood and is ignored: " + std::string(line) + "\n";
  }
  // Runs after the last line, because two lines that claim the same key can only be compared once
  // both are in, and before the controls are handed on.
  for (const std::string& refused : controls.settle()) said += refused + "\n";
  WebPlatform::setControls(controls);
  return said;
}

void WebPlatform::setControls(const Controls& controls) {
  pageControls = controls;
  // The running game changes at once; between games only pageControls is set.
  if (playing != nullptr) playing->input_.setControls(controls);
}

double WebPlatform::now() { return emscripten_get_now(); }

std::vector<PlatformEvent> WebPlatform::takeEvents() {
  std::vector<PlatformEvent> events;
  karpo_read_pads();
  char text[256];
  int key = 0, alt = 0, shift = 0, numLock = 0, repeat = 0;
  double arrived = 0;
  // The result says what came: 0 ends the loop with the queue empty, 2 is a pad's event, and
  // otherwise key tells typed text (0) from a pressed key.
  for (int got;
       (got = karpo_next_event(&key, text, sizeof text, &alt, &shift, &numLock, &repeat, &arrived)) != 0;) {
    PlayerInput::Out out;
    if (got == 2) {
      int pad = 0, buttons = 0;
      double axes[PadState::kAxes] = {};
      // The queue's call only announces a pad event; its numbers come from this second call, which
      // also sets arrived anew.
      karpo_next_pad_event(&pad, &buttons, axes, &arrived);
      // A negative button word means that the pad is gone. There is no state to read then, and
      // nothing in out to take.
      if (buttons < 0) {
        input_.padRemoved(pad);
        continue;
      }
      PadState state;
      // Bit b is button b: a word of 5 (binary 101) holds buttons 0 and 2 down and leaves the rest
      // up.
      for (int b = 0; b < kPadButtons; ++b) state.buttons[b] = (buttons >> b & 1) != 0;
      for (int a = 0; a < PadState::kAxes; ++a) state.axes[a] = axes[a];
      input_.padChanged(pad, state, arrived, out);
    } else if (key == 0) {
      input_.typed(text, keyboardAsIs(), arrived, out);
    } else {
      input_.pressed(static_cast<HostKey>(key), {alt != 0, shift != 0, numLock != 0}, repeat != 0,
                     keyboardAsIs(), arrived, out);
    }
    // Taken event by event, so what one key or pad change gives stays in order of arrival, ahead
    // of what the next one gives.
    take(out, events);
  }
  // A pad's held direction repeats at its own moments, as a held key's repeats come as events.
  if (input_.nextRepeat()) {
    // Comes after the queue is drained, so the repeats are worked out from the pads' latest state
    // and not from one that a waiting event is about to replace.
    PlayerInput::Out out;
    input_.repeatsDue(now(), out);
    take(out, events);
  }
  sayIfRecordingStopped();
  return events;
}

// Splits what the player's controls made of one input: game events are moved to the host's list,
// which leaves those in out spent, while view commands and the pad's slot message are carried out
// here and never reach the game.
void WebPlatform::take(PlayerInput::Out& out, std::vector<PlatformEvent>& events) {
  for (PlatformEvent& event : out.events) events.push_back(std::move(event));
  for (const ViewCommand c : out.commands) command(c);
  if (out.pointedSlot) padPointsAt(*out.pointedSlot);
}

void WebPlatform::padPointsAt(int slot) { karpo_status(padPointsAtWords(slot, input_.controls()).c_str()); }

void WebPlatform::waitForEvent(std::optional<double> untilMs) {
  // A pad's held direction has its next repeat.
  if (const std::optional<double> repeat = input_.nextRepeat(); repeat && (!untilMs || *repeat < *untilMs))
    untilMs = repeat;
  // The earlier of the two moments counts: with untilMs at 1000 and a repeat due at 940, the sleep
  // aims at 940. With neither, -1 sets no time limit and only an event ends the sleep.
  karpo_sleep_until_event(untilMs ? millisecondsUntil(*untilMs, now()) : -1.0);
}

bool WebPlatform::hidden() { return karpo_page_hidden() != 0; }

TimeOfDay WebPlatform::localTime() {
  int t[4];
  // Filled in the order of TimeOfDay's fields, which the braces below rely on.
  karpo_local_time(t);
  return {t[0], t[1], t[2], t[3]};
}

void WebPlatform::command(ViewCommand command) {
  switch (command) {
    case ViewCommand::toggleFullscreen: karpo_toggle_fullscreen(); break;
    case ViewCommand::toggleAspect: karpo_toggle_aspect(); break;
    case ViewCommand::toggleScaling: karpo_toggle_scaling(); break;
    case ViewCommand::none:
    case ViewCommand::savePicture:  // F12 stays the browser's: its own tools can save the picture
    case ViewCommand::toggleClip:   // and record the screen
      break;
  }
}

void WebPlatform::showReplay(const ReplayState& state) {
  karpo_replay_changed(state.watching ? 1 : 0, state.paused ? 1 : 0, state.speed, state.ended ? 1 : 0,
                       replayWords(state).c_str());
}

void WebPlatform::showNotice(const std::string& words) { karpo_status(words.c_str()); }

void WebPlatform::replaySnapshot(const std::string& name) {
  // Must come first: the page is told of the snapshot when the canvas already shows its picture.
  host_.presentNow();
  karpo_replay_snapshot(name.c_str());
}

void WebPlatform::present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) {
  // The page's typing field follows the name line (no caret blinks while the game waits for a digit).
  showNameLine(host_.display().textCursorShown());
  // Only the rectangles that changed go to the canvas.
  static const std::vector<PictureRect> all{{0, 0, kPageWidth, kPageHeight}};
  // One word per pixel over the byte buffer, which has four bytes for each pixel of the page. The
  // buffer stays from call to call, so pixels outside the changed rectangles keep their last
  // colours.
  auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
  for (const PictureRect& r : whole ? all : changed) {
    // Both buffers are whole pages with rows of kPageWidth, so one index serves both: x 3, y 2 is
    // pixel 2 * kPageWidth + 3.
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) out[y * kPageWidth + x] = toRgba(frame[y * kPageWidth + x]);
    karpo_put_picture(rgba_.data(), kPageWidth, kPageHeight, r.x, r.y, r.width, r.height);
  }
}

}  // namespace karpo
