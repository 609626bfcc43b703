// The player's keyboard and pads into the real-time host's events.
#include "host/shared/player_input.h"

#include <utility>

namespace karpo {

// Turns key presses, typed text and pad states into timed events, commands and a pointed slot,
// added to the caller's Out without clearing it. Keys and characters are looked up in controls_,
// while pad states go through pads_, whose events padEvents translates. Both hold the same
// controls, so new ones must come in through here to keep keys and pads in step.
void PlayerInput::setControls(const Controls& controls) {
  controls_ = controls;
  pads_.setControls(controls);
}

void PlayerInput::give(const KeyPress& press, double arrivedMs, Out& out) const {
  if (press.key) out.events.push_back(PlatformEvent::pressed(*press.key, arrivedMs));
  if (press.command != ViewCommand::none) out.commands.push_back(press.command);
}

void PlayerInput::pressed(HostKey key, KeyModifiers modifiers, bool repeat, bool asIs, double arrivedMs,
                          Out& out) const {
  // Alt+Enter is always full screen.
  asIs = asIs || controls_.keyboardAsIs() ||
         ((key == HostKey::enter || key == HostKey::keypadEnter) && modifiers.alt);
  if (!asIs) {
    const BoundKey bound{key, modifiers.shift};
    std::optional<Action> action = controls_.actionOfKey(bound);
    // A shifted key with no action of its own falls back to the unshifted binding, so holding
    // Shift does not disable a bound key.
    if (!action && modifiers.shift) action = controls_.actionOfKey({key});
    if (action) {
      give(pressOfAction(*action, modifiers, repeat), arrivedMs, out);
      return;
    }
    // Without this return, a key moved away from its old use would still reach mapHostKey and keep
    // that meaning.
    if (controls_.movedAway(bound) || (modifiers.shift && controls_.movedAway({key}))) return;
  }
  give(mapHostKey(key, modifiers, repeat), arrivedMs, out);
}

void PlayerInput::typed(std::string_view utf8, bool asIs, double arrivedMs, Out& out) const {
  if (asIs || controls_.keyboardAsIs()) {
    out.events.push_back(PlatformEvent::typed(std::string(utf8), arrivedMs));
    return;
  }
  // A character given to an action gives the action; the rest is typed as it came.
  std::string rest;
  // Sends the text gathered so far before an action, which keeps the order typed: with b bound,
  // "abc" gives "a", the action, then "c". The exchange leaves rest empty for what follows.
  const auto flush = [&] {
    if (!rest.empty()) out.events.push_back(PlatformEvent::typed(std::exchange(rest, {}), arrivedMs));
  };
  for (const char c : utf8) {
    const BoundKey bound{HostKey::other, false, c};
    const std::optional<Action> action = controls_.actionOfKey(bound);
    if (action) {
      flush();
      give(pressOfAction(*action), arrivedMs, out);
    } else if (!controls_.movedAway(bound)) {
      rest += c;
    }
  }
  flush();
}

void PlayerInput::padChanged(int pad, const PadState& state, double arrivedMs, Out& out) {
  std::vector<PadEvent> events;
  pads_.repeatsDue(arrivedMs, events);  // what was held until now repeated until now
  pads_.changed(pad, state, arrivedMs, events);
  padEvents(events, out);
}

void PlayerInput::repeatsDue(double nowMs, Out& out) {
  if (!pads_.nextRepeat()) return;
  std::vector<PadEvent> events;
  pads_.repeatsDue(nowMs, events);
  padEvents(events, out);
}

void PlayerInput::padEvents(const std::vector<PadEvent>& events, Out& out) const {
  for (const PadEvent& event : events) {
    switch (event.action) {
      case Action::slotPrevious:
      // Pointing makes no game event; when several come in one batch, the last slot stands.
      case Action::slotNext: out.pointedSlot = event.slot; break;
      case Action::slotChoose:
        // Choosing types the slot's digit, slot 3 as '3', which works only for slots 0 to 9.
        give({KeyText::character(static_cast<char>('0' + event.slot))}, event.atMs, out);
        break;
      default: give(pressOfAction(event.action, {}, event.repeat), event.atMs, out); break;
    }
  }
}

}  // namespace karpo
