// The keys of a key script's `press` line: one printable ASCII character stands for itself, the
// others have a name. The reader and the writer of key scripts both go by this.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "display/key_text.h"

namespace karpo {

// The key a `press` line names: one printable ASCII character or one of the key names.
std::optional<KeyText> keyFromName(std::string_view name);
// The same key's name: "c", "up", "enter", ...; nothing for a key that has none.
std::optional<std::string> nameOfKey(const KeyText& key);

}  // namespace karpo
