// Key presses and typed text into key texts.
#include "host/shared/key_mapping.h"

#include "display/shift_jis.h"

namespace karpo {

namespace {

// Two separate routes turn input into key texts. mapHostKey takes a key press and gives either a
// key text for the game or a command for the host, never both, and a press with neither when the
// key means nothing here. mapTypedText takes the characters the host's text input has already
// worked out. Neither keeps state between calls. The conversion to int lets the switches use keys
// such as keypadDigit(8), whose values have no enumerator of their own.
constexpr int code(HostKey key) { return static_cast<int>(key); }

// The keypad's meanings with num lock off; the caller checks the lock. Digit 5 has no case, so it
// gives nothing, as does any key off the keypad.
std::optional<KeyText> keypadKey(HostKey key) {
  switch (code(key)) {
    case code(keypadDigit(8)): return KeyText::special(kCodeUp);
    case code(keypadDigit(2)): return KeyText::special(kCodeDown);
    case code(keypadDigit(6)): return KeyText::special(kCodeRight);
    case code(keypadDigit(4)): return KeyText::special(kCodeLeft);
    case code(keypadDigit(7)): return KeyText::special(kCodeHome);
    case code(keypadDigit(1)): return KeyText::special(kCodeEnd);
    case code(keypadDigit(9)): return KeyText::special(kCodePageUp);
    case code(keypadDigit(3)): return KeyText::special(kCodePageDown);
    case code(keypadDigit(0)): return KeyText::special(kCodeInsert);
    case code(HostKey::keypadPeriod): return KeyText::special(kCodeDelete);
    default: return std::nullopt;
  }
}

}  // namespace

KeyPress mapHostKey(HostKey key, KeyModifiers modifiers, bool repeat) {
  KeyPress press;
  // This must come before the switch, where both Enter keys give the game a character whatever the
  // modifiers. A repeat returns an empty press, so holding Alt+Enter neither flips the screen
  // again nor leaks an Enter.
  if ((key == HostKey::enter || key == HostKey::keypadEnter) && modifiers.alt) {
    if (!repeat) press.command = ViewCommand::toggleFullscreen;
    return press;
  }
  const int n = code(key);
  switch (n) {
    case code(functionKey(10)):
      if (!repeat) press.command = modifiers.shift ? ViewCommand::toggleScaling : ViewCommand::toggleAspect;
      return press;
    case code(functionKey(11)):
      if (!repeat) press.command = ViewCommand::toggleFullscreen;
      return press;
    case code(functionKey(12)):
      if (!repeat) press.command = modifiers.shift ? ViewCommand::toggleClip : ViewCommand::savePicture;
      return press;
    case code(HostKey::up): press.key = KeyText::special(kCodeUp); break;
    case code(HostKey::down): press.key = KeyText::special(kCodeDown); break;
    case code(HostKey::right): press.key = KeyText::special(kCodeRight); break;
    case code(HostKey::left): press.key = KeyText::special(kCodeLeft); break;
    case code(HostKey::enter):
    case code(HostKey::keypadEnter): press.key = KeyText::character(kCharEnter); break;
    case code(HostKey::backspace): press.key = KeyText::character(kCharBackspace); break;
    case code(HostKey::escape): press.key = KeyText::character(kCharEscape); break;
    case code(HostKey::tab): press.key = KeyText::character(kCharTab); break;
    case code(HostKey::home): press.key = KeyText::special(kCodeHome); break;
    case code(HostKey::end): press.key = KeyText::special(kCodeEnd); break;
    case code(HostKey::pageUp): press.key = KeyText::special(kCodePageUp); break;
    case code(HostKey::pageDown): press.key = KeyText::special(kCodePageDown); break;
    case code(HostKey::insert): press.key = KeyText::special(kCodeInsert); break;
    case code(HostKey::del): press.key = KeyText::special(kCodeDelete); break;
    default:
      // F1 to F9 are 20 to 28, in the same order as their codes, so one offset serves them all: F3
      // is 22, and 0x3B + (22 - 20) gives 0x3D.
      if (n >= static_cast<int>(functionKey(1)) && n <= static_cast<int>(functionKey(9))) {
        press.key = KeyText::special(static_cast<char>(kCodeF1 + (n - static_cast<int>(functionKey(1)))));
      } else if (!modifiers.numLock) {
        press.key = keypadKey(key);  // with num lock on the keypad types, through text input
      }
      break;
  }
  return press;
}

std::vector<KeyText> mapTypedText(std::string_view utf8, std::string* refused) {
  std::vector<KeyText> keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = utf8CharLength(utf8, i);
    if (length == 0) {
      // Only one byte is passed over, so reading picks up again at the next byte and the
      // characters after the damage still arrive.
      ++i;  // broken UTF-8: skip the byte
      continue;
    }
    const std::string_view character = utf8.substr(i, length);
    // Advanced before the checks below, so that skipping a control character cannot loop on it for
    // ever.
    i += length;
    // Text input never carries control characters; Enter, Tab and the like come as key presses.
    if (length == 1 && (lead < 0x20 || lead == 0x7F)) continue;
    if (auto key = typedKeyText(character)) {
      keys.push_back(std::move(*key));
    } else if (refused != nullptr) {
      *refused += character;
    }
  }
  return keys;
}

}  // namespace karpo
