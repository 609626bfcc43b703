// Gamepads' buttons and axes into the game's actions.
#include "host/shared/pad_input.h"

#include <algorithm>
#include <cmath>

#include "host/shared/key_repeat.h"

namespace karpo {

// Compares each pad's new state with the one kept in pads_ and appends the resulting actions to
// the caller's list. changed() gives newly pressed buttons once and picks a single direction per
// pad from what directions() finds; repeatsDue() then repeats that direction on the schedule
// changed() set. The slot pointed at is shared by all pads.
std::array<bool, kActionCount> PadInput::directions(const PadState& state) const {
  std::array<bool, kActionCount> pointed{};
  for (int b = 0; b < kPadButtons; ++b) {
    const Action action = controls_.actionOfButton(static_cast<PadButton>(b));
    if (state.buttons[b] && isDirection(action)) pointed[static_cast<int>(action)] = true;
  }
  const double x = state.axes[0], y = state.axes[1];
  if (std::max(std::fabs(x), std::fabs(y)) > kStickDeadZone) {
    // The axis pushed further wins, so x 0.8 with y -0.6 is right; an exact tie goes to up or
    // down.
    const Action stick = std::fabs(x) > std::fabs(y) ? (x > 0 ? Action::right : Action::left)
                                                     : (y > 0 ? Action::down : Action::up);
    pointed[static_cast<int>(stick)] = true;
  }
  return pointed;
}

void PadInput::act(Action action, double nowMs, std::vector<PadEvent>& events) {
  PadEvent event{action, nowMs};
  // The slot wraps at both ends, 1 back to 9 and 9 on to 1, and moves before the event is filled
  // in, so the event carries the new slot.
  if (action == Action::slotPrevious) slot_ = slot_ == 1 ? kSlots : slot_ - 1;
  if (action == Action::slotNext) slot_ = slot_ == kSlots ? 1 : slot_ + 1;
  if (action == Action::slotPrevious || action == Action::slotNext || action == Action::slotChoose)
    event.slot = slot_;
  events.push_back(event);
}

void PadInput::changed(int pad, const PadState& state, double nowMs, std::vector<PadEvent>& events) {
  // A pad seen for the first time starts with nothing held, so buttons already down count as just
  // pressed.
  Held& held = pads_[pad];
  // What was just pressed gives its action once; a direction walks and repeats while it is held.
  for (int b = 0; b < kPadButtons; ++b) {
    const Action action = controls_.actionOfButton(static_cast<PadButton>(b));
    if (state.buttons[b] && !held.state.buttons[b] && action != Action::none && !isDirection(action))
      act(action, nowMs, events);
  }
  const std::array<bool, kActionCount> pointed = directions(state);
  Action direction = Action::none;
  if (held.direction != Action::none && pointed[static_cast<int>(held.direction)]) {
    direction = held.direction;  // another direction pressed as well: the first one still walks
  } else {
    for (const Action a : {Action::up, Action::down, Action::left, Action::right})
      if (direction == Action::none && pointed[static_cast<int>(a)]) direction = a;
  }
  // Letting go of the walking direction while another is held lands here too: the other acts at
  // once and waits the full delay before repeating.
  if (direction != held.direction && direction != Action::none) {
    act(direction, nowMs, events);
    held.nextRepeatMs = nowMs + kKeyRepeatDelayMs;
  }
  held.direction = direction;
  held.state = state;
}

std::optional<double> PadInput::nextRepeat() const {
  std::optional<double> next;
  for (const auto& [pad, held] : pads_)
    if (held.direction != Action::none && (!next || held.nextRepeatMs < *next)) next = held.nextRepeatMs;
  return next;
}

void PadInput::repeatsDue(double nowMs, std::vector<PadEvent>& events) {
  // Earliest first across all pads, so a late call catches up in order: a repeat due at 660 and a
  // call at 750 give events at 660, 700 and 740, leaving 780 as the next.
  for (;;) {
    Held* soonest = nullptr;
    for (auto& [pad, held] : pads_)
      if (held.direction != Action::none && held.nextRepeatMs <= nowMs &&
          (soonest == nullptr || held.nextRepeatMs < soonest->nextRepeatMs))
        soonest = &held;
    if (soonest == nullptr) return;
    events.push_back({soonest->direction, soonest->nextRepeatMs, true});
    soonest->nextRepeatMs += kKeyRepeatIntervalMs;
  }
}

}  // namespace karpo
