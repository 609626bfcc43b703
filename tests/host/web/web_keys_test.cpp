// The page's key codes as the game sees them.
#include <gtest/gtest.h>

#include "host/web/web_keys.h"

namespace karpo {
namespace {

TEST(PageKeyCodes, NameTheKeysEveryHostNames) {
  struct Case {
    const char* code;
    HostKey key;
  };
  const Case cases[] = {
      {"ArrowUp", HostKey::up},
      {"ArrowLeft", HostKey::left},
      {"Enter", HostKey::enter},
      {"NumpadEnter", HostKey::keypadEnter},
      {"Backspace", HostKey::backspace},
      {"Escape", HostKey::escape},
      {"Delete", HostKey::del},
      {"NumpadDecimal", HostKey::keypadPeriod},
      {"F1", functionKey(1)},
      {"F10", functionKey(10)},
      {"F12", functionKey(12)},
      {"Numpad0", keypadDigit(0)},
      {"Numpad9", keypadDigit(9)},
      // Keys that type, and codes that only look like named ones.
      {"KeyQ", HostKey::other},
      {"Digit1", HostKey::other},
      {"Space", HostKey::other},
      {"F0", HostKey::other},
      {"F13", HostKey::other},
      {"F01", HostKey::other},
      {"F1x", HostKey::other},
      {"Numpad", HostKey::other},
      {"NumpadAdd", HostKey::other},
      {"", HostKey::other},
  };
  for (const Case& c : cases) EXPECT_EQ(hostKeyOfCode(c.code), c.key) << c.code;
}

TEST(PageKeyCodes, TheBrowserKeepsItsFunctionKeysButF10) {
  EXPECT_TRUE(browserKeepsKey(functionKey(5)));    // reload
  EXPECT_TRUE(browserKeepsKey(functionKey(11)));   // the browser's full screen, and the game's
  EXPECT_TRUE(browserKeepsKey(functionKey(12)));   // its tools
  EXPECT_FALSE(browserKeepsKey(functionKey(10)));  // the picture's shape
  EXPECT_FALSE(browserKeepsKey(HostKey::up));
  EXPECT_FALSE(browserKeepsKey(keypadDigit(1)));
}

// A key the page names goes through the same mapping as the window's: F10 is the window's command,
// the keypad walks with num lock off.
TEST(PageKeyCodes, GoThroughTheSharedMapping) {
  EXPECT_EQ(mapHostKey(hostKeyOfCode("F10"), {}, false).command, ViewCommand::toggleAspect);
  EXPECT_EQ(mapHostKey(hostKeyOfCode("Numpad8"), {}, false).key, KeyText::special(kCodeUp));
}

}  // namespace
}  // namespace karpo
