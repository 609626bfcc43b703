// What every store of the records does alike, see records_storage.h.
#include "records/records_storage.h"

#include "records/records_copy.h"

namespace karpo {

std::optional<std::string> RecordsStorage::fileBytes() {
  std::string bytes = RecordsCopy(*this).slotBytes();
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

}  // namespace karpo
