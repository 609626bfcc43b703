// What a keyboard gives the game, whatever reports it (SDL in the window, key events in the browser).
//
// Typed characters come from the host's text input, so the layout, shift and caps lock decide them
// ("Q" with shift): ASCII as one-byte key texts, anything else (an input method, a compose key)
// converted to Shift-JIS, one key text per character. A character with no Shift-JIS form (an emoji)
// gives no key at all: the game could not show it.
//
// Keys that type nothing come from key presses: the cursor keys as NUL + "H", "P", "M", "K"; Enter
// "\r", Backspace "\b", Escape 0x1B, Tab "\t". The other special keys give NUL and the code the same
// keys gave on the PCs of the time, which the game ignores:
//
//   F1..F9  0x3B..0x43    Home 0x47   PageUp 0x49     End 0x4F   PageDown 0x51
//   Insert  0x52          Delete 0x53
//
// The keypad with num lock off walks like the cursor keys (8 2 6 4) and gives Home, End, PageUp,
// PageDown, Insert and Delete on 7 1 9 3 0 and "."; with num lock on it types digits.
//
// F10, Shift+F10, F11, Alt+Enter, F12 and Shift+F12 belong to the host (picture shape, scaling fit
// or whole, full screen, saving the picture, a moving picture) and never reach the game.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/key_text.h"

namespace karpo {

inline constexpr char kCodeF1 = 0x3B;  // F1..F9 follow in order
inline constexpr char kCodeHome = 0x47;
inline constexpr char kCodePageUp = 0x49;
inline constexpr char kCodeEnd = 0x4F;
inline constexpr char kCodePageDown = 0x51;
inline constexpr char kCodeInsert = 0x52;
inline constexpr char kCodeDelete = 0x53;

// The keys that matter to the game or the host, as every host names them. Every other key (the
// letters, digits and signs among them, which arrive as typed text) is `other`. The numbers are
// fixed: the browser's page sends them.
// clang-format off
enum class HostKey : int {
  other = 0,
  up = 1, down = 2, right = 3, left = 4,
  enter = 5, keypadEnter = 6, backspace = 7, escape = 8, tab = 9,
  home = 10, end = 11, pageUp = 12, pageDown = 13, insert = 14, del = 15,
  f1 = 20,  // f1 + n - 1 for Fn, up to F12
  keypad0 = 40,  // keypad0 + n for the keypad's digit n
  keypadPeriod = 50,
};
// clang-format on
inline constexpr HostKey functionKey(int n) {
  return static_cast<HostKey>(static_cast<int>(HostKey::f1) + n - 1);
}
inline constexpr HostKey keypadDigit(int n) {
  return static_cast<HostKey>(static_cast<int>(HostKey::keypad0) + n);
}

enum class ViewCommand { none, toggleFullscreen, toggleAspect, toggleScaling, savePicture, toggleClip };

// The modifiers held with a key press.
struct KeyModifiers {
  bool alt = false;
  bool shift = false;
  bool numLock = false;
};

struct KeyPress {
  std::optional<KeyText> key;  // what the game gets, if anything
  ViewCommand command = ViewCommand::none;
};

// A key press. `repeat` is the keyboard's own repeat: keys repeat for the game, the host's commands
// do not.
KeyPress mapHostKey(HostKey key, KeyModifiers modifiers, bool repeat);

// The characters of one piece of typed text (UTF-8), one key text each. `refused`, when given,
// takes the characters that have no Shift-JIS form (the game could not show them).
std::vector<KeyText> mapTypedText(std::string_view utf8, std::string* refused = nullptr);

}  // namespace karpo
