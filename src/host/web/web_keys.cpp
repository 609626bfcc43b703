// The page's keyboard: the page's key codes into the hosts' keys.
#include "host/web/web_keys.h"

#include <array>
#include <utility>

namespace karpo {

// Tries the fixed names first, then the function keys, then the keypad digits. Matching is exact
// and case-sensitive, and a code that fits none of them, the empty one included, gives `other`.
HostKey hostKeyOfCode(std::string_view code) {
  static constexpr std::array<std::pair<std::string_view, HostKey>, 16> kNamed{{
      {"ArrowUp", HostKey::up},
      {"ArrowDown", HostKey::down},
      {"ArrowRight", HostKey::right},
      {"ArrowLeft", HostKey::left},
      {"Enter", HostKey::enter},
      {"NumpadEnter", HostKey::keypadEnter},
      {"Backspace", HostKey::backspace},
      {"Escape", HostKey::escape},
      {"Tab", HostKey::tab},
      {"Home", HostKey::home},
      {"End", HostKey::end},
      {"PageUp", HostKey::pageUp},
      {"PageDown", HostKey::pageDown},
      {"Insert", HostKey::insert},
      {"Delete", HostKey::del},
      {"NumpadDecimal", HostKey::keypadPeriod},
  }};
  for (const auto& [name, key] : kNamed)
    if (code == name) return key;
  // "F1".."F12"
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    for (char c : code.substr(1)) {
      if (c < '0' || c > '9') return HostKey::other;
      n = n * 10 + (c - '0');
    }
    // Two digits at most keep n under 100. "F12" gives 1, then 12; "F0" and "F13" fall outside the
    // range, and the leading zero test turns away "F01", which would otherwise pass as F1.
    if (n >= 1 && n <= 12 && code[1] != '0') return functionKey(n);
    return HostKey::other;
  }
  // "Numpad0".."Numpad9"
  constexpr std::string_view kNumpad = "Numpad";
  if (code.size() == kNumpad.size() + 1 && code.substr(0, kNumpad.size()) == kNumpad) {
    const char digit = code.back();
    if (digit >= '0' && digit <= '9') return keypadDigit(digit - '0');
  }
  return HostKey::other;
}

bool browserKeepsKey(HostKey key) {
  // Counts from f1 as 1, so f1 to f12 must stay consecutive in HostKey; keys before f1 give 0 or
  // less.
  const int n = static_cast<int>(key) - static_cast<int>(HostKey::f1) + 1;
  return n >= 1 && n <= 12 && key != functionKey(10);
}

}  // namespace karpo
