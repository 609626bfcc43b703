// The window's keyboard: key presses and typed text into key texts.
#include "host/window/sdl_keys.h"

#include "display/shift_jis.h"

namespace karpo {

namespace {

std::optional<KeyText> keypadKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_8: return KeyText::special(kCodeUp);
    case SDLK_KP_2: return KeyText::special(kCodeDown);
    case SDLK_KP_6: return KeyText::special(kCodeRight);
    case SDLK_KP_4: return KeyText::special(kCodeLeft);
    case SDLK_KP_7: return KeyText::special(kCodeHome);
    case SDLK_KP_1: return KeyText::special(kCodeEnd);
    case SDLK_KP_9: return KeyText::special(kCodePageUp);
    case SDLK_KP_3: return KeyText::special(kCodePageDown);
    case SDLK_KP_0: return KeyText::special(kCodeInsert);
    case SDLK_KP_PERIOD: return KeyText::special(kCodeDelete);
    default: return std::nullopt;
  }
}

}  // namespace

KeyPress mapKeyPress(SDL_Keycode key, Uint16 modifiers, bool repeat) {
  KeyPress press;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt) {
    if (!repeat) press.command = WindowCommand::toggleFullscreen;
    return press;
  }
  switch (key) {
    case SDLK_F10:
      if (!repeat)
        press.command = (modifiers & KMOD_SHIFT) ? WindowCommand::toggleScaling : WindowCommand::toggleAspect;
      return press;
    case SDLK_F11:
      if (!repeat) press.command = WindowCommand::toggleFullscreen;
      return press;
    case SDLK_F12:
      if (!repeat) press.command = WindowCommand::savePicture;
      return press;
    case SDLK_UP: press.key = KeyText::special(kCodeUp); break;
    case SDLK_DOWN: press.key = KeyText::special(kCodeDown); break;
    case SDLK_RIGHT: press.key = KeyText::special(kCodeRight); break;
    case SDLK_LEFT: press.key = KeyText::special(kCodeLeft); break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: press.key = KeyText::character(kCharEnter); break;
    case SDLK_BACKSPACE: press.key = KeyText::character(kCharBackspace); break;
    case SDLK_ESCAPE: press.key = KeyText::character(kCharEscape); break;
    case SDLK_TAB: press.key = KeyText::character(kCharTab); break;
    case SDLK_HOME: press.key = KeyText::special(kCodeHome); break;
    case SDLK_END: press.key = KeyText::special(kCodeEnd); break;
    case SDLK_PAGEUP: press.key = KeyText::special(kCodePageUp); break;
    case SDLK_PAGEDOWN: press.key = KeyText::special(kCodePageDown); break;
    case SDLK_INSERT: press.key = KeyText::special(kCodeInsert); break;
    case SDLK_DELETE: press.key = KeyText::special(kCodeDelete); break;
    default:
      if (key >= SDLK_F1 && key <= SDLK_F9) {
        press.key = KeyText::special(static_cast<char>(kCodeF1 + (key - SDLK_F1)));
      } else if ((modifiers & KMOD_NUM) == 0) {
        press.key = keypadKey(key);  // with num lock on the keypad types, through text input
      }
      break;
  }
  return press;
}

std::vector<KeyText> mapTypedText(std::string_view utf8) {
  std::vector<KeyText> keys;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = utf8CharLength(utf8, i);
    if (length == 0) {
      ++i;  // broken UTF-8: skip the byte
      continue;
    }
    const std::string_view character = utf8.substr(i, length);
    i += length;
    // Text input never carries control characters; Enter, Tab and the like come as key presses.
    if (length == 1 && (lead < 0x20 || lead == 0x7F)) continue;
    if (auto key = typedKeyText(character)) keys.push_back(std::move(*key));
  }
  return keys;
}

}  // namespace karpo
