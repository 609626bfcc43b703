// The window's keys as the game sees them.
#include <gtest/gtest.h>

#include "host/window/sdl_keys.h"

namespace karpo {
namespace {

// Checks how keyboard input becomes what the game reads. mapKeyPress takes a key code, its
// modifiers and a repeat flag and gives key bytes, a window command or neither; mapTypedText takes
// UTF-8 text and gives Shift-JIS keys. Each test runs a table of cases and shares no state with
// the others. A key that types must give nothing on the press, because its character arrives as
// text.
KeyText bytes(std::string b) { return KeyText(std::move(b)); }

struct PressCase {
  const char* name;
  SDL_Keycode key;
  Uint16 modifiers;
  // Empty means the press gives the game no key: the key types, is a lone modifier, or belongs to
  // the window.
  std::optional<KeyText> expected;
};

TEST(KeyPresses, KeysThatTypeNothing) {
  // The two-byte keys start with a zero byte, so their length is passed: without the 2,
  // std::string would stop at that zero and be empty. F1 is 0 then 0x3B, and F9, eight keys on, is
  // 0 then 0x43.
  const PressCase cases[] = {
      {"up", SDLK_UP, KMOD_NONE, KeyText::special(kCodeUp)},
      {"down", SDLK_DOWN, KMOD_NONE, bytes(std::string("\0P", 2))},
      {"right", SDLK_RIGHT, KMOD_NONE, bytes(std::string("\0M", 2))},
      {"left", SDLK_LEFT, KMOD_NONE, bytes(std::string("\0K", 2))},
      {"shift+left", SDLK_LEFT, KMOD_LSHIFT, KeyText::special(kCodeLeft)},
      {"enter", SDLK_RETURN, KMOD_NONE, bytes("\r")},
      {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, bytes("\r")},
      {"backspace", SDLK_BACKSPACE, KMOD_NONE, bytes("\b")},
      {"escape", SDLK_ESCAPE, KMOD_NONE, bytes("\x1b")},
      {"tab", SDLK_TAB, KMOD_NONE, bytes("\t")},
      {"F1", SDLK_F1, KMOD_NONE, bytes(std::string("\0\x3b", 2))},
      {"F9", SDLK_F9, KMOD_NONE, bytes(std::string("\0\x43", 2))},
      {"home", SDLK_HOME, KMOD_NONE, bytes(std::string("\0\x47", 2))},
      {"page up", SDLK_PAGEUP, KMOD_NONE, bytes(std::string("\0\x49", 2))},
      {"end", SDLK_END, KMOD_NONE, bytes(std::string("\0\x4f", 2))},
      {"page down", SDLK_PAGEDOWN, KMOD_NONE, bytes(std::string("\0\x51", 2))},
      {"insert", SDLK_INSERT, KMOD_NONE, bytes(std::string("\0\x52", 2))},
      {"delete", SDLK_DELETE, KMOD_NONE, bytes(std::string("\0\x53", 2))},
      // Keys that type come through text input only, so they never arrive twice.
      {"q", SDLK_q, KMOD_NONE, std::nullopt},
      {"shift+q", SDLK_q, KMOD_LSHIFT, std::nullopt},
      {"1", SDLK_1, KMOD_NONE, std::nullopt},
      {"space", SDLK_SPACE, KMOD_NONE, std::nullopt},
      {"shift alone", SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
      // The keypad walks with num lock off and types (through text input) with it on.
      {"keypad 8", SDLK_KP_8, KMOD_NONE, KeyText::special(kCodeUp)},
      {"keypad 4", SDLK_KP_4, KMOD_NONE, KeyText::special(kCodeLeft)},
      {"keypad 7", SDLK_KP_7, KMOD_NONE, KeyText::special(kCodeHome)},
      {"keypad 8, num lock", SDLK_KP_8, KMOD_NUM, std::nullopt},
      // The window's own keys.
      {"F10", SDLK_F10, KMOD_NONE, std::nullopt},
      {"F11", SDLK_F11, KMOD_NONE, std::nullopt},
      {"F12", SDLK_F12, KMOD_NONE, std::nullopt},
      {"alt+enter", SDLK_RETURN, KMOD_LALT, std::nullopt},
  };
  for (const PressCase& c : cases) {
    EXPECT_EQ(mapKeyPress(c.key, c.modifiers, false).key, c.expected) << c.name;
    // A held key must go on giving the same key, unlike the window commands below, which act on
    // the first press only.
    EXPECT_EQ(mapKeyPress(c.key, c.modifiers, true).key, c.expected) << c.name << ", repeated";
  }
}

TEST(KeyPresses, WindowCommandsDoNotRepeat) {
  struct Case {
    SDL_Keycode key;
    Uint16 modifiers;
    ViewCommand command;
  };
  // Shift and Alt count from either side of the keyboard. The last two rows make sure that plain
  // Enter and F9, which are the game's keys, start no command.
  const Case cases[] = {
      {SDLK_F10, KMOD_NONE, ViewCommand::toggleAspect},
      {SDLK_F10, KMOD_LSHIFT, ViewCommand::toggleScaling},
      {SDLK_F10, KMOD_RSHIFT, ViewCommand::toggleScaling},
      {SDLK_F11, KMOD_NONE, ViewCommand::toggleFullscreen},
      {SDLK_RETURN, KMOD_RALT, ViewCommand::toggleFullscreen},
      {SDLK_KP_ENTER, KMOD_LALT, ViewCommand::toggleFullscreen},
      {SDLK_F12, KMOD_NONE, ViewCommand::savePicture},
      {SDLK_F12, KMOD_LSHIFT, ViewCommand::toggleClip},
      {SDLK_F12, KMOD_RSHIFT, ViewCommand::toggleClip},
      {SDLK_RETURN, KMOD_NONE, ViewCommand::none},
      {SDLK_F9, KMOD_NONE, ViewCommand::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mapKeyPress(c.key, c.modifiers, false).command, c.command) << c.key;
    // Most of these commands are toggles: repeats of a held F11 would flip the window in and out
    // of fullscreen.
    EXPECT_EQ(mapKeyPress(c.key, c.modifiers, true).command, ViewCommand::none) << c.key;
  }
}

TEST(TypedText, AsciiAndShiftJis) {
  struct Case {
    const char* name;
    std::string utf8;
    // One entry for each character kept, in typing order, not one for each byte: "勝★" gives two
    // keys of two bytes each. Empty when all of the text is dropped.
    std::vector<KeyText> expected;
  };
  // A hex escape takes in every hex digit after it, so "\xab" and "b" are separate literals;
  // joined, they would read as \xabb. In the broken UTF-8 row, E3 opens a three-byte character, 81
  // continues it and "x" cannot, so the two bytes are dropped and "x" stays.
  const Case cases[] = {
      {"a letter", "a", {bytes("a")}},
      {"shifted", "Q", {bytes("Q")}},
      {"several in one event", "Ann 1", {bytes("A"), bytes("n"), bytes("n"), bytes(" "), bytes("1")}},
      {"hiragana", "あ", {bytes("\x82\xa0")}},
      {"kanji and star", "勝★", {bytes("\x8f\x9f"), bytes("\x81\x9a")}},
      {"full-width tilde (CP932)", "\xef\xbd\x9e", {bytes("\x81\x60")}},
      {"half-width kana: one byte", "ｱ", {bytes("\xb1")}},
      {"yen sign: 0x5C, which the font draws as the yen", "\xc2\xa5", {bytes("\\")}},
      {"no Shift-JIS form", "\xe2\x82\xac", {}},  // the euro sign
      {"a Latin letter CP932 lacks",
       "A\xc3\xab"
       "b",
       {bytes("A"), bytes("b")}},  // "ë"
      {"emoji dropped, the rest kept",
       "a\xf0\x9f\x98\x80"
       "b",
       {bytes("a"), bytes("b")}},
      {"control characters never typed", "\r\t\x7f", {}},
      {"broken UTF-8 skipped",
       "\xe3\x81"
       "x",
       {bytes("x")}},
      {"nothing", "", {}},
  };
  // Whole lists are compared, so a lost, extra or misplaced key fails too.
  for (const Case& c : cases) EXPECT_EQ(mapTypedText(c.utf8), c.expected) << c.name;
}

}  // namespace
}  // namespace karpo
