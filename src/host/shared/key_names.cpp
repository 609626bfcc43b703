// The names of keys in key scripts.
#include "host/shared/key_names.h"

namespace karpo {

namespace {

struct NamedKey {
  std::string_view name;
  KeyText key;
};

// The table is built on the first call and kept. The entry with the empty name ends both searches
// below, so new keys go before it.
const NamedKey* namedKeys() {
  static const NamedKey keys[] = {
      {"up", KeyText::special(kCodeUp)},
      {"down", KeyText::special(kCodeDown)},
      {"left", KeyText::special(kCodeLeft)},
      {"right", KeyText::special(kCodeRight)},
      {"enter", KeyText::character(kCharEnter)},
      {"backspace", KeyText::character(kCharBackspace)},
      {"space", KeyText::character(' ')},
      {"esc", KeyText::character(kCharEscape)},
      {{}, KeyText{}},
  };
  return keys;
}

// A printable ASCII character other than the blank: named by itself.
bool namesItself(char c) { return c > ' ' && c < 0x7F; }

}  // namespace

std::optional<KeyText> keyFromName(std::string_view name) {
  // A single character is settled first and needs no table entry; the blank does not name itself
  // and is found as "space".
  if (name.size() == 1 && namesItself(name[0])) return KeyText::character(name[0]);
  for (const NamedKey* k = namedKeys(); !k->name.empty(); ++k)
    if (k->name == name) return k->key;
  return std::nullopt;
}

std::optional<std::string> nameOfKey(const KeyText& key) {
  const std::string& bytes = key.bytes();
  // The size test matters: the up key is two bytes, NUL and "H", and must come out as "up", not as
  // the letter. Keys in neither place, Tab for one, have no name.
  if (bytes.size() == 1 && namesItself(bytes[0])) return bytes;
  for (const NamedKey* k = namedKeys(); !k->name.empty(); ++k)
    if (k->key == key) return std::string(k->name);
  return std::nullopt;
}

}  // namespace karpo
