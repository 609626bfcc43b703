// The game's actions and the keys and gamepad buttons the player gives them, for every host.
//
// An action is what the player means: walk up, throw Gu, go on, ... Each has a key the game knows
// (the cursor keys, "1" "2" "3", "g", "q", Enter) and the window's own commands (F10, Shift+F10,
// F11, F12, Shift+F12) are actions too. The player may give an action another key (`key.up = w`) and a pad
// button another action (`pad.a = throw-1`); the names below are the ones karpo.conf, --help and
// the page's settings use.
//
// What never changes: the digits (they choose a slot and throw, and a key of the player's is
// never a digit), a typed line (a name is typed as it is, whatever the keys are given to), Alt+Enter,
// and the keys that steer a recording being watched. A key given to an action takes it from the
// key it had: with `key.up = w` the cursor Up walks no more.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/shared/key_mapping.h"

namespace karpo {

// clang-format off
enum class Action : int {
  none = 0,
  up, down, left, right,
  throw1, throw2, throw3, goOn, quit, enter,
  aspect, scaling, fullscreen, picture, clip,  // the window's own: F10, Shift+F10, F11, F12, Shift+F12
  slotPrevious, slotNext, slotChoose,    // a pad on the records screen: the slot it points at
};
// clang-format on
inline constexpr int kActionCount = static_cast<int>(Action::slotChoose) + 1;

// "up", "throw-1", "go-on", "slot-next", ...; "none" for none.
std::string_view actionName(Action action);
std::optional<Action> actionFromName(std::string_view name);
// Every action's name in order, joined by ", " (for --help and the man page).
std::string actionNames();
bool isDirection(Action action);

// A keyboard key an action can be given: a key that types nothing (`key`), with Shift or not, or a
// printable ASCII character the keyboard types (`typed`, never a digit).
struct BoundKey {
  HostKey key = HostKey::other;
  bool shift = false;
  char typed = 0;
  bool operator==(const BoundKey&) const = default;
};
// "w", ";", "space", "up", "enter", "escape", "tab", "backspace", "home", "end", "pageup",
// "pagedown", "insert", "delete", "f1".."f12", and "shift+" before any of the names: nothing for a
// digit, an upper-case letter or a name not known.
std::optional<BoundKey> boundKeyFromName(std::string_view name);
std::string boundKeyName(const BoundKey& key);

// A gamepad's buttons, numbered as the standard layout of the browser's Gamepad API numbers them
// (SDL's game controller buttons are named after the same layout).
// clang-format off
enum class PadButton : int {
  a = 0, b = 1, x = 2, y = 3, leftShoulder = 4, rightShoulder = 5, leftTrigger = 6, rightTrigger = 7,
  back = 8, start = 9, leftStick = 10, rightStick = 11,
  dpadUp = 12, dpadDown = 13, dpadLeft = 14, dpadRight = 15, guide = 16,
};
// clang-format on
inline constexpr int kPadButtons = 17;
// "a", "b", "x", "y", "left-shoulder", "right-shoulder", "left-trigger", "right-trigger", "back",
// "start", "left-stick", "right-stick", "dpad-up", "dpad-down", "dpad-left", "dpad-right", "guide".
std::string_view padButtonName(PadButton button);
std::optional<PadButton> padButtonFromName(std::string_view name);

// What an action gives: the game's key, or a command of the window's. `modifiers` and `repeat` as
// the key press had them (a command never repeats; Shift with the aspect's key is the scaling's).
KeyPress pressOfAction(Action action, KeyModifiers modifiers = {}, bool repeat = false);

// The player's keys and buttons.
class Controls {
 public:
  Controls();  // the game's own keys and the pad's standard buttons

  // One `key.ACTION = KEY` or `pad.BUTTON = ACTION` line of a settings file (name and value
  // trimmed). `notMine`: the name is neither; `bad`: it is, but not understood (nothing changes).
  enum class Line { taken, notMine, bad };
  Line takeLine(std::string_view name, std::string_view value);
  // After the lines: a key given to two actions is refused; each such line given back (the actions
  // keep the keys they had) with a sentence saying which, for the host to tell.
  std::vector<std::string> settle();

  // The action a keyboard key gives; nothing when it gives none of them. `movedAway`: the key was
  // an action's own and the player has given that action another key.
  std::optional<Action> actionOfKey(const BoundKey& key) const;
  bool movedAway(const BoundKey& key) const;
  Action actionOfButton(PadButton button) const { return buttons_[static_cast<int>(button)]; }
  std::optional<BoundKey> keyOf(Action action) const { return keys_[static_cast<int>(action)]; }
  // No key of the player's: the keyboard is the game's own.
  bool keyboardAsIs() const { return keyboardAsIs_; }

 private:
  std::array<std::optional<BoundKey>, kActionCount> keys_;
  std::array<Action, kPadButtons> buttons_{};
  struct Given {
    Action action;
    BoundKey key;
  };
  std::vector<Given> given_;  // the key lines, in order, until settled
  bool keyboardAsIs_ = true;
};

// The game's own key of an action (what `key.ACTION` replaces); nothing for the throws and the slot.
std::optional<BoundKey> defaultKeyOf(Action action);

}  // namespace karpo
