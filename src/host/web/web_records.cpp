// The records in the browser's storage, and what the page's buttons do with them: the records as one
// karpo.dat to download, a karpo.dat loaded in their place.
#include "host/web/web_records.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <vector>

#include "core/pacing.h"
#include "display/hex.h"
#include "host/web/page_bridge.h"
#include "host/web/web_page.h"
#include "records/records_error.h"

namespace karpo {
namespace {

constexpr std::string_view kKeyPrefix = "karpo.dat/";
// Two digits a byte: a slot of 128 bytes is a text of 256 characters.
constexpr std::size_t kTextSize = 2 * kSlotSize;
constexpr std::size_t kShownKey = 40;  // bytes of a key the page's line shows

std::string keyOf(int n) { return std::string(kKeyPrefix) + std::to_string(n); }

// The slot's digits, in lower case.
std::string slotText(const SlotBytes& slot) {
  std::string text = hexBytes(std::string_view(reinterpret_cast<const char*>(slot.data()), slot.size()));
  // The cast to unsigned char matters: tolower is undefined for a negative char.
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
  // The exact length is checked first, so the loop can read two digits for each byte without
  // passing the end.
  if (text.size() != kTextSize) return std::nullopt;
  SlotBytes slot{};
  for (std::size_t i = 0; i < kSlotSize; ++i) {
    // The high digit comes first: "a5" is 10 * 16 + 5 = 165. One bad digit refuses the whole slot,
    // so a partly read one is never returned.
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
  // Any other size means no slot here: the text is read only when exactly a slot's digits were
  // reported.
  if (size != static_cast<int>(kTextSize)) return std::nullopt;
  return slotFromText(std::string_view(text, kTextSize));
}

// The i-th key of the storage's list, or as much of it as is ever shown: a key longer than that is
// no slot's.
std::string storageKey(int i) {
  // The 8 bytes beyond kShownKey let a key that is too long still arrive longer than the limit, so
  // shownKey sees that it must be cut.
  char key[kShownKey + 8];
  const int size = karpo_storage_key(i, key, sizeof key);
  // The clamp makes a negative size an empty key and keeps a size beyond the buffer within it.
  return std::string(key, static_cast<std::size_t>(std::clamp(size, 0, static_cast<int>(sizeof key) - 1)));
}

// A key as the page's line shows it: a long one cut short, between two characters.
std::string shownKey(const std::string& key) {
  if (key.size() <= kShownKey) return key;
  // In UTF-8 the bytes 10xxxxxx continue a character, so the cut steps back to a byte that starts
  // one. If a two-byte character lies at 39 and 40, the cut moves to 39 and the character is left
  // out whole.
  std::size_t cut = kShownKey;
  while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
  return key.substr(0, cut) + "...";
}

}  // namespace

PlayerRecord PageRecords::readSlot(int n) {
  const std::optional<SlotBytes> slot = storedSlot(n);
  // Zero bytes stand for a slot never written, so a missing or unreadable entry goes through the
  // same decoding as a stored one and raises no error.
  return slot ? decodeSlot(*slot) : decodeSlot(SlotBytes{});
}

void PageRecords::writeSlot(int n, const PlayerRecord& record) {
  const std::string key = keyOf(n);
  // Each slot has its own lock name, so pages saving different slots do not wait for each other.
  const std::string lock = "karpo.dat slot " + std::to_string(n);
  const auto kept = static_cast<Stored>(
      karpo_storage_put(key.c_str(), lock.c_str(), slotText(encodeSlot(record)).c_str(), kRecordsLockWaitMs));
  // Every result but kept becomes a RecordsError, so a caller that gets control back normally
  // knows the slot is stored.
  if (kept == Stored::kept) return;
  if (kept == Stored::locked)
    throw RecordsError(RecordsFailure::locked, key + ": another page kept the slot for itself");
  if (kept == Stored::noRoom)
    throw RecordsError(RecordsFailure::diskFull, key + ": the browser's storage is full");
  throw RecordsError(RecordsFailure::other, key + ": the browser's storage refused the slot");
}

// Gives the result back where writeSlot would throw; keepPlayerSlotNow passes it on to the page as
// a number.
Stored keepSlotNow(int n, const PlayerRecord& record) {
  return static_cast<Stored>(karpo_storage_set(keyOf(n).c_str(), slotText(encodeSlot(record)).c_str()));
}

std::optional<int> slotOfStorageKey(std::string_view key) {
  if (!key.starts_with(kKeyPrefix)) return std::nullopt;
  const std::string_view digits = key.substr(kKeyPrefix.size());
  // Turns away "0" as well as "03", so each slot has just one spelling and two entries cannot
  // claim the same one.
  if (digits.empty() || digits[0] == '0') return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    // Tested after every digit, so a long run of digits is refused before n can overflow.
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
    // Strange in either way: a name that is no slot's, or a slot's name over contents that do not
    // read as a slot.
    if (!n || !storedSlot(*n)) strange.push_back(key);
  }
  if (strange.empty()) return "";
  // The storage lists its keys in no order to rely on; sorted, the same entries always give the
  // same line and the same five names.
  std::sort(strange.begin(), strange.end());
  constexpr std::size_t kNamed = 5;
  std::string line = "Ignored in the browser's storage, not slots 1 to 9 of karpo.dat:";
  for (std::size_t i = 0; i < strange.size() && i < kNamed; ++i)
    line += (i ? ", " : " ") + shownKey(strange[i]);
  if (strange.size() > kNamed) line += " and " + std::to_string(strange.size() - kNamed) + " more";
  return line + ".";
}

std::vector<std::uint8_t> recordsAsFile() {
  std::vector<std::uint8_t> file(kLargestRecordsFile, 0);
  std::size_t end = 0;
  for (int n = 1; n <= kSlotCount; ++n) {
    if (const std::optional<SlotBytes> slot = storedSlot(n)) {
      std::copy(slot->begin(), slot->end(), file.begin() + static_cast<std::ptrdiff_t>((n - 1) * kSlotSize));
      // Ends up just past the last stored slot. With slots 1 and 3 stored it is 3 * 128 = 384:
      // slot 2 stays as zeros and the rest is cut off. With none stored the file is empty.
      end = static_cast<std::size_t>(n) * kSlotSize;
    }
  }
  file.resize(end);
  return file;
}

std::string loadRecordsFile(std::span<const std::uint8_t> file) {
  // Checked before the storage is touched, so a refused file leaves the stored records as they
  // were.
  if (const std::string why = notGameRecords(file); !why.empty())
    return "Not loaded: this file is not a karpo.dat records file (" + why + ").";
  std::string keys, entries;
  // All the slots are named here, while entries holds only those in the file, so the replacing
  // call can tell which slots the file lacks: a file of three slots gives nine keys and three
  // entries.
  for (int n = 1; n <= kSlotCount; ++n) keys += (n > 1 ? "\n" : "") + keyOf(n);
  const std::size_t slots = file.size() / kSlotSize;
  for (std::size_t s = 0; s < slots; ++s) {
    SlotBytes slot;
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(s * kSlotSize), kSlotSize, slot.begin());
    // A tab parts key from digits and a newline parts entries; neither can occur in a slot's key
    // or in its digits.
    entries += (s ? "\n" : "") + keyOf(static_cast<int>(s) + 1) + "\t" + slotText(slot);
  }
  const auto done = static_cast<Stored>(karpo_storage_replace(keys.c_str(), entries.c_str()));
  if (done == Stored::noRoom) return "Not loaded: the browser has no room for the records.";
  if (done != Stored::kept) return "Not loaded: the browser keeps no storage for this page.";
  // Reached only once the new records are stored; after a failure the running game goes on
  // undisturbed.
  startAgainFromTitle();
  return "Loaded karpo.dat (" + std::to_string(slots) + " slots): the game starts again from the title.";
}

}  // namespace karpo
