// What the window's keyboard gives the game: SDL's key codes named as every host names its keys,
// then the shared mapping (host/shared/key_mapping.h) and SDL's text input.
#pragma once

#include <SDL.h>

#include "host/shared/key_mapping.h"

namespace karpo {

// SDL's key code as the hosts' key; `other` for the keys that only type.
HostKey hostKeyOf(SDL_Keycode key);

// SDL's modifier bits (Alt, Shift, Num Lock) as the hosts' modifiers.
KeyModifiers modifiersOf(Uint16 mod);

// A key press (SDL_KEYDOWN). `repeat` is the keyboard's own repeat: keys repeat for the game, the
// window's commands do not.
KeyPress mapKeyPress(SDL_Keycode key, Uint16 modifiers, bool repeat);

}  // namespace karpo
