// The records on the page: one entry of the browser's storage per slot, "karpo.dat/3" holding slot 3
// as the hexadecimal digits of its 128 bytes. Every read asks the storage again, so a slot another
// page saved is read as it is now; a write waits for the slot's lock where the browser has locks,
// as the desktop waits for a locked slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/web/page_codes.h"
#include "records/records_storage.h"
#include "records/slot_format.h"

namespace karpo {

class PageRecords : public RecordsStorage {
 public:
  void open() override {}
  // A slot with no entry, or an entry that is not a slot's digits, reads as a slot never written.
  PlayerRecord readSlot(int n) override;
  void writeSlot(int n, const PlayerRecord& record) override;
  void close() override {}
};

// Slot n as `record`, kept in the browser's storage before this returns, with no lock: for a tab that
// is going away (web_page.h). Kept, no room, or failed otherwise.
Stored keepSlotNow(int n, const PlayerRecord& record);

// The largest karpo.dat there is: nine slots.
inline constexpr std::size_t kLargestRecordsFile = static_cast<std::size_t>(kSlotCount) * kSlotSize;

// The records as one karpo.dat, as the desktop game would have written it: every slot up to the last
// one stored, a slot not stored as zero bytes (the page's "download karpo.dat").
std::vector<std::uint8_t> recordsAsFile();

// A karpo.dat the player loaded, put in the place of the stored records when it is records as the
// game writes them; then the game starts again from the title. The page's line on what was done.
std::string loadRecordsFile(std::span<const std::uint8_t> file);

// The slot an entry of the storage holds: the digits after "karpo.dat/" in plain decimal, no leading
// zero, 1 to 9 (the slots the game reads and writes); nothing for any other entry.
std::optional<int> slotOfStorageKey(std::string_view key);

// The page's line on the entries under "karpo.dat/" that are not the game's slots (a number written
// another way, a slot past 9, digits that are not a slot's): "" when there are none.
std::string strangeStorageEntries();

}  // namespace karpo
