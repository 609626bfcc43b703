// What the fuzz targets share: a check that stops the run with a message, and an in-process host
// that hands the game nothing beyond the keys queued before it runs, with a game on it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/game.h"
#include "display/display.h"
#include "display/hex.h"
#include "records/records_copy.h"
#include "shell/session.h"
#include "support/text_helpers.h"

namespace karpo::fuzz {

// A broken expectation is a finding: libFuzzer keeps the input that caused it.
#define KARPO_FUZZ_CHECK(condition, what)                                                    \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #condition, \
                   std::string(what).c_str());                                               \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

// Thrown when the game polls for a key after every queued key has been taken: the screen wanted
// more than the fuzzer gave it.
struct KeysRanOut {};

class QueuedKeysHost : public DisplayHost {
 public:
  void fetchKeys(Display& /*display*/) override { throw KeysRanOut{}; }
  void letTimePass(Display& /*display*/, int /*milliseconds*/) override {}
  TimeOfDay timeOfDay() override { return TimeOfDay{12, 0, 0, 0}; }
};

// A game on the queued-keys host, drawing on page 0 with page 1 shown, as at the records screen.
struct GameRig {
  RecordsCopy noRecords;  // until a target hands in records of its own
  GameSession session{noRecords};
  Display& display = session.display();
  Game& game = session.game();
  QueuedKeysHost host;
  GameRig() {
    session.attach(&host);
    display.selectPages(0, 1);
  }
};

// The bytes of a text row from `column` on, `width` cells (no further than the row's end).
inline std::string rowBytes(const Display& display, int row, int column, int width) {
  return test::cellsText(display, row, column, std::min(width, kTextColumns + 1 - column));
}

// Printable for a message: hexadecimal bytes.
inline std::string hex(std::string_view bytes) { return hexBytes(bytes); }

}  // namespace karpo::fuzz
