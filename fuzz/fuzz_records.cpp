// The records screen on an arbitrary records file: the input is written as karpo.dat in a scratch
// directory, and the records screen runs three times on it, on an in-process display:
//   1. the listing and "q": nothing is written, the nine names are listed as stored;
//   2. the listing and a slot digit: the slot's name and counts become the player's;
//   3. "0", a slot digit and a typed name, then "q": only that slot changes, to the name with no
//      throws on record.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/game.h"
#include "host/desktop/records_file.h"
#include "records/records.h"
#include "support/fuzz_support.h"

namespace {

using namespace karpo;
using karpo::fuzz::hex;
using karpo::fuzz::rowBytes;

std::filesystem::path scratch;
std::string recordsPath;

void removeScratch() {
  std::error_code ignored;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

std::string readWholeFile(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  KARPO_FUZZ_CHECK(fd >= 0, path);
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    KARPO_FUZZ_CHECK(n >= 0, "read " + path);
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

void writeWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  KARPO_FUZZ_CHECK(fd >= 0, path);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    KARPO_FUZZ_CHECK(n > 0, "write " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The 128 bytes of slot n as the file holds them, zero bytes past its end.
std::string slotBytes(const std::string& file, int n) {
  std::string slot(kSlotSize, '\0');
  const std::size_t start = static_cast<std::size_t>(n - 1) * kSlotSize;
  if (start < file.size()) file.copy(slot.data(), std::min(kSlotSize, file.size() - start), start);
  return slot;
}

double doubleAt(const std::string& slot, std::size_t offset) {
  double value;
  std::memcpy(&value, slot.data() + offset, sizeof value);  // the build machine is little-endian
  return value;
}

// Same float, NaN included (any NaN for a NaN).
bool sameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

struct Rig : karpo::fuzz::GameRig {
  Rig() { session.keepRecordsIn(records); }
  RecordsFile records{recordsPath};

  // A fresh game state, the given keys waiting, then the records screen.
  Step run(const std::string& keys) {
    game.state = GameState{};
    game.playerChosen = false;
    KARPO_FUZZ_CHECK(display.keysWaiting() == 0, "keys left over");
    for (char c : keys) display.queueKey(KeyText::character(c));
    try {
      Step next = selectPlayer(game);
      KARPO_FUZZ_CHECK(display.keysWaiting() == 0, "the records screen left keys unread");
      return next;
    } catch (const karpo::fuzz::KeysRanOut&) {
      KARPO_FUZZ_CHECK(false, "the records screen wanted more keys than " + hex(keys));
    } catch (const std::exception& e) {
      KARPO_FUZZ_CHECK(false, std::string("the records screen failed: ") + e.what());
    }
    return Step::ended;
  }

  void checkListing(const std::string& file) {
    for (int n = 1; n <= kSlotCount; ++n) {
      const std::string name = slotBytes(file, n).substr(0, kNameSize);
      KARPO_FUZZ_CHECK(rowBytes(display, n + 4, 5, 5) == " " + std::to_string(n) + "   ",
                       "slot number of slot " + std::to_string(n));
      KARPO_FUZZ_CHECK(rowBytes(display, n + 4, 10, 20) == name, "name of slot " + std::to_string(n));
    }
  }
};

// The name typed at registration: printable ASCII from the input, with no comma or double quote
// (either could make the line be asked for again).
std::string typedName(const std::uint8_t* data, std::size_t size) {
  std::string name;
  for (std::size_t i = 0; i < size && name.size() < 30; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c >= 0x20 && c < 0x7F && c != ',' && c != '"') name.push_back(c);
  }
  return name;
}

std::string trimmedBlanks(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/karpo-fuzz-records-XXXXXX";
  KARPO_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, pattern);
  scratch = pattern;
  recordsPath = (scratch / "karpo.dat").string();
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  const std::string original(reinterpret_cast<const char*>(data), size);

  // 1. Listing and "q".
  writeWholeFile(recordsPath, data, size);
  KARPO_FUZZ_CHECK(rig.run("q") == Step::quit, "\"q\" leaves the records screen");
  KARPO_FUZZ_CHECK(!rig.game.playerChosen, "no player is chosen by \"q\"");
  KARPO_FUZZ_CHECK(readWholeFile(recordsPath) == original, "\"q\" writes nothing");
  rig.checkListing(original);

  // 2. Choosing a slot.
  const int slot = 1 + static_cast<int>(size % kSlotCount);
  KARPO_FUZZ_CHECK(rig.run(std::to_string(slot)) == Step::startFloor, "a digit chooses a player");
  const std::string chosen = slotBytes(original, slot);
  const GameState& state = rig.game.state;
  KARPO_FUZZ_CHECK(state.slotNumber == static_cast<float>(slot), "slotNumber");
  KARPO_FUZZ_CHECK(state.playerName == chosen.substr(0, kNameSize), "playerName " + hex(state.playerName));
  KARPO_FUZZ_CHECK(sameFloat(state.totalWins, static_cast<float>(doubleAt(chosen, kWinsOffset))),
                   "totalWins");
  KARPO_FUZZ_CHECK(sameFloat(state.totalLosses, static_cast<float>(doubleAt(chosen, kLossesOffset))),
                   "totalLosses");
  KARPO_FUZZ_CHECK(readWholeFile(recordsPath) == original, "choosing writes nothing");

  // 3. Registering a name in a slot, then leaving.
  const int newSlot = 1 + static_cast<int>((size / kSlotCount) % kSlotCount);
  const std::string name = typedName(data, size);
  KARPO_FUZZ_CHECK(rig.run("0" + std::to_string(newSlot) + name + "\rq") == Step::quit,
                   "registration, then \"q\"");
  const std::string after = readWholeFile(recordsPath);
  const std::size_t slotStart = static_cast<std::size_t>(newSlot - 1) * kSlotSize;
  KARPO_FUZZ_CHECK(after.size() == std::max(original.size(), slotStart + kSlotSize),
                   "file length after registration");
  const SlotBytes expected = encodeSlot(PlayerRecord{trimmedBlanks(name), 0, 0});
  KARPO_FUZZ_CHECK(std::memcmp(after.data() + slotStart, expected.data(), kSlotSize) == 0,
                   "the registered slot holds " + hex(after.substr(slotStart, kSlotSize)));
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i >= slotStart && i < slotStart + kSlotSize) continue;
    const char before = i < original.size() ? original[i] : '\0';
    KARPO_FUZZ_CHECK(after[i] == before, "byte " + std::to_string(i) + " outside the registered slot");
  }
  rig.checkListing(after);
  return 0;
}
