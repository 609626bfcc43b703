// The records in the browser's storage, and what the page's buttons do with them: the records as one
// karpo.dat to download, a karpo.dat loaded in their place.
#include "host/web/web_records.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <vector>

#include "core/pacing.h"
#include "display/hex.h"
#include "host/web/web_page.h"
#include "records/records_error.h"

// clang-format off
// The page's storage (pre.js, Module.karpo.storage). A key or a value is handed back through `out`;
// the return is its whole length in bytes (more than `capacity`: it did not fit), -1 for no entry.
EM_JS(int, karpo_storage_keys, (), { return Module.karpo.storage.listKeys(); });
EM_JS(int, karpo_storage_key, (int i, char* out, int capacity), {
  const key = Module.karpo.storage.listed[i];
  stringToUTF8(key, out, capacity);
  return lengthBytesUTF8(key);
});
EM_JS(int, karpo_storage_get, (const char* key, char* out, int capacity), {
  const value = Module.karpo.storage.get(UTF8ToString(key));
  if (value === null) return -1;
  stringToUTF8(value, out, capacity);
  return lengthBytesUTF8(value);
});
// 1 kept, 0 another page held the lock all along, -1 no room, -2 the storage failed otherwise.
EM_ASYNC_JS(int, karpo_storage_put, (const char* key, const char* lock, const char* value, int waitMs), {
  return await Module.karpo.storage.put(UTF8ToString(key), UTF8ToString(lock), UTF8ToString(value), waitMs);
});
// Kept before this returns, with no lock: 1 kept, -1 no room, -2 the storage failed otherwise.
EM_JS(int, karpo_storage_set, (const char* key, const char* value), {
  return Module.karpo.storage.set(UTF8ToString(key), UTF8ToString(value));
});
// The entries of `keys` (one a line) replaced by `entries` (a key and its value a line, a tab between)
// in one go: 1 done, -1 no room (nothing changed), -2 no storage for this page.
EM_JS(int, karpo_storage_replace, (const char* keys, const char* entries), {
  const lines = (text) => text === "" ? [] : text.split("\n");
  return Module.karpo.storage.replace(lines(UTF8ToString(keys)),
                                      lines(UTF8ToString(entries)).map((line) => line.split("\t")));
});
// clang-format on

namespace karpo {
namespace {

constexpr std::string_view kKeyPrefix = "karpo.dat/";
constexpr std::size_t kTextSize = 2 * kSlotSize;
constexpr std::size_t kShownKey = 40;  // bytes of a key the page's line shows

std::string keyOf(int n) { return std::string(kKeyPrefix) + std::to_string(n); }

// The slot's digits, in lower case.
std::string slotText(const SlotBytes& slot) {
  std::string text = hexBytes(std::string_view(reinterpret_cast<const char*>(slot.data()), slot.size()));
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;  // hexadecimal digits in either case, as written by hand
  return -1;
}

std::optional<SlotBytes> slotFromText(std::string_view text) {
  if (text.size() != kTextSize) return std::nullopt;
  SlotBytes slot{};
  for (std::size_t i = 0; i < kSlotSize; ++i) {
    const int high = digitValue(text[2 * i]), low = digitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    slot[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return slot;
}

// The stored slot n, when its entry holds a slot's digits.
std::optional<SlotBytes> storedSlot(int n) {
  char text[kTextSize + 1];
  const int size = karpo_storage_get(keyOf(n).c_str(), text, sizeof text);
  if (size != static_cast<int>(kTextSize)) return std::nullopt;
  return slotFromText(std::string_view(text, kTextSize));
}

// The i-th key of the storage's list, or as much of it as is ever shown: a key longer than that is
// no slot's.
std::string storageKey(int i) {
  char key[kShownKey + 8];
  const int size = karpo_storage_key(i, key, sizeof key);
  return std::string(key, static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(sizeof key) - 1)));
}

// A key as the page's line shows it: a long one cut short, between two characters.
std::string shownKey(const std::string& key) {
  if (key.size() <= kShownKey) return key;
  std::size_t cut = kShownKey;
  while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
  return key.substr(0, cut) + "...";
}

}  // namespace

PlayerRecord PageRecords::readSlot(int n) {
  const std::optional<SlotBytes> slot = storedSlot(n);
  return slot ? decodeSlot(*slot) : decodeSlot(SlotBytes{});
}

void PageRecords::writeSlot(int n, const PlayerRecord& record) {
  const std::string key = keyOf(n);
  const std::string lock = "karpo.dat slot " + std::to_string(n);
  const int kept =
      karpo_storage_put(key.c_str(), lock.c_str(), slotText(encodeSlot(record)).c_str(), kRecordsLockWaitMs);
  if (kept == 1) return;
  if (kept == 0) throw RecordsError(RecordsFailure::locked, key + ": another page kept the slot for itself");
  if (kept == -1) throw RecordsError(RecordsFailure::diskFull, key + ": the browser's storage is full");
  throw RecordsError(RecordsFailure::other, key + ": the browser's storage refused the slot");
}

int keepSlotNow(int n, const PlayerRecord& record) {
  return karpo_storage_set(keyOf(n).c_str(), slotText(encodeSlot(record)).c_str());
}

std::optional<int> slotOfStorageKey(std::string_view key) {
  if (!key.starts_with(kKeyPrefix)) return std::nullopt;
  const std::string_view digits = key.substr(kKeyPrefix.size());
  if (digits.empty() || digits[0] == '0') return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > kSlotCount) return std::nullopt;
  }
  return n;
}

std::string strangeStorageEntries() {
  std::vector<std::string> strange;
  const int count = karpo_storage_keys();
  for (int i = 0; i < count; ++i) {
    const std::string key = storageKey(i);
    if (!key.starts_with(kKeyPrefix)) continue;  // not the game's
    const std::optional<int> n = slotOfStorageKey(key);
    if (!n || !storedSlot(*n)) strange.push_back(key);
  }
  if (strange.empty()) return "";
  std::sort(strange.begin(), strange.end());
  constexpr std::size_t kNamed = 5;
  std::string line = "Ignored in the browser's storage, not slots 1 to 9 of karpo.dat:";
  for (std::size_t i = 0; i < strange.size() && i < kNamed; ++i)
    line += (i ? ", " : " ") + shownKey(strange[i]);
  if (strange.size() > kNamed) line += " and " + std::to_string(strange.size() - kNamed) + " more";
  return line + ".";
}

}  // namespace karpo

using karpo::kSlotCount;
using karpo::kSlotSize;

// The records as one karpo.dat, as the desktop game would have written it: every slot up to the last
// one stored, a slot not stored as zero bytes. For the page's download button: the bytes are at
// karpo_records_file(), karpo_records_file_size() of them, until the next call.
namespace {
std::vector<std::uint8_t> recordsFile;
}
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* karpo_records_file() {
  recordsFile.assign(kSlotCount * kSlotSize, 0);
  std::size_t end = 0;
  for (int n = 1; n <= kSlotCount; ++n) {
    if (const std::optional<karpo::SlotBytes> slot = karpo::storedSlot(n)) {
      std::copy(slot->begin(), slot->end(),
                recordsFile.begin() + static_cast<std::ptrdiff_t>((n - 1) * kSlotSize));
      end = static_cast<std::size_t>(n) * kSlotSize;
    }
  }
  recordsFile.resize(end);
  return recordsFile.data();
}
extern "C" EMSCRIPTEN_KEEPALIVE int karpo_records_file_size() { return static_cast<int>(recordsFile.size()); }

// The largest karpo.dat there is (nine slots): the page refuses a larger file by its size, before it
// reads it into the game's memory.
extern "C" EMSCRIPTEN_KEEPALIVE int karpo_largest_records_file() {
  return static_cast<int>(kSlotCount * kSlotSize);
}

// A karpo.dat the player loaded, `size` bytes at `bytes`, put in the place of the stored records when
// it is records as the game writes them. Returns the page's line on what was done.
extern "C" EMSCRIPTEN_KEEPALIVE const char* karpo_load_records(const std::uint8_t* bytes, int size) {
  static std::string said;
  const std::span<const std::uint8_t> file(bytes, static_cast<std::size_t>(std::max(size, 0)));
  if (const std::string why = karpo::notGameRecords(file); !why.empty()) {
    said = "Not loaded: this file is not a karpo.dat records file (" + why + ").";
    return said.c_str();
  }
  std::string keys, entries;
  for (int n = 1; n <= kSlotCount; ++n) keys += (n > 1 ? "\n" : "") + karpo::keyOf(n);
  const std::size_t slots = file.size() / kSlotSize;
  for (std::size_t s = 0; s < slots; ++s) {
    karpo::SlotBytes slot;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(s * kSlotSize), kSlotSize, slot.begin());
    entries += (s ? "\n" : "") + karpo::keyOf(static_cast<int>(s) + 1) + "\t" + karpo::slotText(slot);
  }
  const int done = karpo_storage_replace(keys.c_str(), entries.c_str());
  if (done == -1)
    said = "Not loaded: the browser has no room for the records.";
  else if (done != 1)
    said = "Not loaded: the browser keeps no storage for this page.";
  else
    said = "Loaded karpo.dat (" + std::to_string(slots) + " slots): the game starts again from the title.";
  if (done == 1) karpo::startAgainFromTitle();
  return said.c_str();
}
