// The records on the page: one entry of the browser's storage per slot, "karpo.dat/3" holding slot 3
// as the hexadecimal digits of its 128 bytes. Every read asks the storage again, so a slot another
// page saved is read as it is now; a write waits for the slot's lock where the browser has locks,
// as the desktop waits for a locked slot.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/records_storage.h"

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
// is going away (web_page.h). 1 kept, -1 no room, -2 the storage failed otherwise.
int keepSlotNow(int n, const PlayerRecord& record);

// The slot an entry of the storage holds: the digits after "karpo.dat/" in plain decimal, no leading
// zero, 1 to 9 (the slots the game reads and writes); nothing for any other entry.
std::optional<int> slotOfStorageKey(std::string_view key);

// The page's line on the entries under "karpo.dat/" that are not the game's slots (a number written
// another way, a slot past 9, digits that are not a slot's): "" when there are none.
std::string strangeStorageEntries();

}  // namespace karpo
