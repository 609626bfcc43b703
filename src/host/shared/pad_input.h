// Gamepads, whatever reads them (SDL's game controllers in the window, the browser's Gamepad API in
// the page): a host hands over each pad's buttons and axes as numbers, and this turns them into the
// game's actions (host/shared/controls.h), the way a keyboard would give them.
//
//   PadInput pads;
//   pads.changed(0, state, nowMs, events);  // whenever a pad's state may have changed
//   pads.repeatsDue(nowMs, events);         // at pads.nextRepeat() at the latest
//   pads.removed(0);                        // the pad is gone: what it held is let go
//
// The d-pad and the left stick walk (the stick past a dead zone, along the axis pushed further);
// a direction held repeats as a held cursor key does (key_repeat.h), the first repeat after the
// delay, then at the interval, each at its own moment. Any other button gives its action once per
// press. On the records screen the shoulders step a slot the pad points at (1 to 9, said to the
// player by the host: the window's title, the page's status line) and the right trigger chooses it
// by its digit; the game's own picture is never touched.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "host/shared/controls.h"

namespace karpo {

// One pad as it stands: the standard layout's buttons, pressed or not, and its axes from -1 to 1
// (left stick x and y, right stick x and y; y grows downwards), as the browser's Gamepad API and
// SDL's game controllers both give them.
struct PadState {
  static constexpr int kAxes = 4;
  std::array<bool, kPadButtons> buttons{};
  std::array<double, kAxes> axes{};

  bool& operator[](PadButton b) { return buttons[static_cast<int>(b)]; }
  bool operator[](PadButton b) const { return buttons[static_cast<int>(b)]; }
};

// A stick counts only pushed beyond this far; a trigger the browser gives as an axis alike.
inline constexpr double kStickDeadZone = 0.5;

// An action a pad gave, at the moment it is due (the platform's clock).
struct PadEvent {
  Action action = Action::none;
  double atMs = 0;
  bool repeat = false;  // a held direction's repeat
  int slot = 0;         // slot-previous, slot-next, slot-choose: the slot pointed at (1 to 9)
  bool operator==(const PadEvent&) const = default;
};

class PadInput {
 public:
  static constexpr int kSlots = 9;

  explicit PadInput(const Controls& controls = Controls()) : controls_(controls) {}
  void setControls(const Controls& controls) { controls_ = controls; }

  // Pad `pad` stands so at `nowMs`: the actions of what was pressed since, in order.
  void changed(int pad, const PadState& state, double nowMs, std::vector<PadEvent>& events);
  // The pad has gone (pulled out): what it held is let go, and gives nothing.
  void removed(int pad) { pads_.erase(pad); }
  // When the next repeat of a held direction is due; nothing while none is held.
  std::optional<double> nextRepeat() const;
  // The repeats due by `nowMs`, each at its own moment.
  void repeatsDue(double nowMs, std::vector<PadEvent>& events);
  int pointedSlot() const { return slot_; }

 private:
  struct Held {
    PadState state;
    Action direction = Action::none;
    double nextRepeatMs = 0;
  };
  // The directions the pad's d-pad buttons and stick point in.
  std::array<bool, kActionCount> directions(const PadState& state) const;
  void act(Action action, double nowMs, std::vector<PadEvent>& events);

  Controls controls_;
  std::map<int, Held> pads_;
  int slot_ = 1;
};

}  // namespace karpo
