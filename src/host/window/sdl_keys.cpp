// The window's keyboard: SDL's key codes into the hosts' keys.
#include "host/window/sdl_keys.h"

namespace karpo {

// Turns SDL key codes and modifier bits into the hosts' keys. Named keys go through a switch,
// function and keypad digits through range arithmetic, and whatever is left becomes `other`;
// mapKeyPress chains both conversions into the shared mapping.
HostKey hostKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP: return HostKey::up;
    case SDLK_DOWN: return HostKey::down;
    case SDLK_RIGHT: return HostKey::right;
    case SDLK_LEFT: return HostKey::left;
    case SDLK_RETURN: return HostKey::enter;
    case SDLK_KP_ENTER: return HostKey::keypadEnter;
    case SDLK_BACKSPACE: return HostKey::backspace;
    case SDLK_ESCAPE: return HostKey::escape;
    case SDLK_TAB: return HostKey::tab;
    case SDLK_HOME: return HostKey::home;
    case SDLK_END: return HostKey::end;
    case SDLK_PAGEUP: return HostKey::pageUp;
    case SDLK_PAGEDOWN: return HostKey::pageDown;
    case SDLK_INSERT: return HostKey::insert;
    case SDLK_DELETE: return HostKey::del;
    case SDLK_KP_0: return keypadDigit(0);
    case SDLK_KP_PERIOD: return HostKey::keypadPeriod;
    default: break;
  }
  // F1 to F12 have consecutive codes, so the distance from F1 plus one is the number: F5 gives 4 +
  // 1 = 5. Later function keys fall through to `other`.
  if (key >= SDLK_F1 && key <= SDLK_F12) return functionKey(static_cast<int>(key - SDLK_F1) + 1);
  // SDL numbers the keypad's 1..9 in a row, and its 0 after them.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return keypadDigit(static_cast<int>(key - SDLK_KP_1) + 1);
  return HostKey::other;
}

KeyModifiers modifiersOf(Uint16 mod) {
  // Each mask covers the left and right key, so either one counts. The values are positional: Alt,
  // Shift, Num Lock.
  return {(mod & KMOD_ALT) != 0, (mod & KMOD_SHIFT) != 0, (mod & KMOD_NUM) != 0};
}

KeyPress mapKeyPress(SDL_Keycode key, Uint16 modifiers, bool repeat) {
  return mapHostKey(hostKeyOf(key), modifiersOf(modifiers), repeat);
}

}  // namespace karpo
