// A platform's keyboard and gamepads as the player's controls (controls.h) give them, into the
// events the real-time host takes and the platform's own commands. Every platform keeps one, so the
// keys of the player's choosing and the pads play alike in the window and the page.
//
//   PlayerInput input;
//   input.setControls(controls);                     // karpo.conf's key and pad lines
//   PlayerInput::Out out;
//   input.pressed(key, modifiers, repeat, asIs, now, out);   // a key press
//   input.typed(utf8, asIs, now, out);                       // typed text
//   input.padChanged(pad, state, now, out);                  // a pad's buttons and axes
//   input.repeatsDue(now, out);     // held pad directions: wait no longer than nextRepeat()
//
// `asIs`: the keyboard is the game's own while a name is typed (the display's typed line) and
// while a recording is watched (its steering keys).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "host/shared/controls.h"
#include "host/shared/pad_input.h"
#include "host/shared/real_time_host.h"

namespace karpo {

class PlayerInput {
 public:
  // What the input gave: the real-time host's events, the platform's commands, and the slot a pad
  // now points at on the records screen (for the platform to tell the player).
  struct Out {
    std::vector<PlatformEvent> events;
    std::vector<ViewCommand> commands;
    std::optional<int> pointedSlot;
  };

  void setControls(const Controls& controls);
  const Controls& controls() const { return controls_; }

  void pressed(HostKey key, KeyModifiers modifiers, bool repeat, bool asIs, double arrivedMs, Out& out) const;
  void typed(std::string_view utf8, bool asIs, double arrivedMs, Out& out) const;
  // Pad `pad` (any number the platform gives it) stands so: a pad plugged in is taken at its first
  // state.
  void padChanged(int pad, const PadState& state, double arrivedMs, Out& out);
  // The pad was pulled out: what it held is let go, and the game goes on as it was.
  void padRemoved(int pad) { pads_.removed(pad); }
  std::optional<double> nextRepeat() const { return pads_.nextRepeat(); }
  void repeatsDue(double nowMs, Out& out);

 private:
  void give(const KeyPress& press, double arrivedMs, Out& out) const;
  void padEvents(const std::vector<PadEvent>& events, Out& out) const;

  Controls controls_;
  PadInput pads_;
};

}  // namespace karpo
