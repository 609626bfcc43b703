// What the page's keyboard gives the game: the page's key codes (KeyboardEvent.code, the key's place
// on the keyboard whatever its layout) named as every host names its keys, then the shared mapping
// (host/shared/key_mapping.h). Keys that type come as the page's text input instead.
#pragma once

#include <string_view>

#include "host/shared/key_mapping.h"

namespace karpo {

// The page's key code ("ArrowUp", "F10", "Numpad5") as the hosts' key; `other` for the keys that
// only type.
HostKey hostKeyOfCode(std::string_view code);

// Whether the page leaves this key to the browser: its function keys (reload, its own full screen,
// its tools) but F10, which is the game's picture shape.
bool browserKeepsKey(HostKey key);

}  // namespace karpo
