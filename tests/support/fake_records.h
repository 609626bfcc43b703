// Records kept in memory, for tests of what the game asks of its records: every call is logged
// ("open", "read 3", "write 3", "close"), and a write can be made to fail as a real one would.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/records_error.h"
#include "records/records_storage.h"

namespace karpo::test {

class FakeRecords : public RecordsStorage {
 public:
  std::map<int, PlayerRecord> slots;
  std::vector<std::string> calls;
  std::optional<RecordsFailure> failWrites;  // every write fails so, the slot left as it was
  bool isOpen = false;

  void open() override {
    calls.emplace_back("open");
    isOpen = true;
  }
  PlayerRecord readSlot(int n) override {
    calls.push_back("read " + std::to_string(n));
    const auto it = slots.find(n);
    return it != slots.end() ? it->second : decodeSlot(SlotBytes{});
  }
  void writeSlot(int n, const PlayerRecord& record) override {
    calls.push_back("write " + std::to_string(n));
    if (failWrites) throw RecordsError(*failWrites, "slot " + std::to_string(n) + ": refused by the test");
    slots[n] = decodeSlot(encodeSlot(record));
  }
  void close() override {
    calls.emplace_back("close");
    isOpen = false;
  }
};

}  // namespace karpo::test
