// A whole game in the test's own process: the display with a scripted TestHost, the generator, the
// game context with its records file in a temporary directory, and a loop of screens from one to another.
// Shared by the records and the battle tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "core/game.h"
#include "core/pacing.h"
#include "display/display.h"
#include "display/shift_jis.h"
#include "host/desktop/records_file.h"
#include "shell/flow.h"
#include "shell/session.h"
#include "support/karpo_run.h"
#include "support/test_host.h"
#include "support/text_helpers.h"

namespace karpo {

// Key lists joined in the order typed.
inline std::vector<KeyText> operator+(std::vector<KeyText> a, const std::vector<KeyText>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline std::vector<KeyText> operator+(std::vector<KeyText> a, const KeyText& b) {
  a.push_back(b);
  return a;
}

}  // namespace karpo

namespace karpo::test {

struct GameRig {
  TempDir dir;
  RecordsFile records{recordsPath()};
  GameSession session{records};
  Display& display = session.display();
  RandomGenerator& random = session.random();
  Game& game = session.game();
  TestHost host{display};

  GameRig() {
    host.allAtOnce = true;
    host.whenKeysRunOut = WhenKeysRunOut::endScript;
  }

  std::string recordsPath() const { return (dir.path() / "karpo.dat").string(); }

  void keys(std::string_view text) { host.addBatch(keysOf(text)); }
  void keys(std::vector<KeyText> list) { host.addBatch(std::move(list)); }
  // No key until the title of a game starting now has had its time: the records screen comes up.
  void waitPastTitle() { host.addBatch({}, host.now() + kTitleHoldMs); }

  // The game's loop cut short: runs screens from `from` until one hands over to `until` (which is
  // not run) or the game ends. A QuitRequest or the end of the keys comes out to the test.
  Step play(Step from, Step until) {
    Step screen = from;
    while (screen != until && screen != Step::ended) screen = runStep(game, screen);
    return screen;
  }
  // Like play, but the end of the keys stops it quietly: the screen waiting for a key stays on view.
  void playUntilKeysRunOut(Step from) {
    try {
      play(from, Step::ended);
      ADD_FAILURE() << "the game ended before its keys ran out";
    } catch (const ScriptEnded&) {
    }
  }

  // Runs `look` when the game's key poll finds the queue empty for the n-th time (counting from 1),
  // after that poll's batch has been queued: the screen as the keys of the batches before left it.
  // Batches then go out one per empty poll.
  void lookAtFetch(int n, std::function<void()> look) {
    host.allAtOnce = false;
    host.onFetch = [this, n, look = std::move(look)](Display&) {
      if (host.fetches == n) look();
    };
  }

  // Title, pictures and the records screen with the keys given, up to the first floor start.
  void startGame(std::string_view recordsKeys) {
    keys(recordsKeys);
    ASSERT_EQ(play(Step::startUp, Step::startFloor), Step::startFloor);
  }

  // The text layer's bytes from (row, column) on, `width` cells (no further than the row's end).
  std::string text(int row, int column, int width) const {
    return test::cellsText(display, row, column, std::min(width, kTextColumns + 1 - column));
  }
  // A whole row, code-0 cells as blanks, trailing blanks dropped, in UTF-8 for readable failures.
  std::string row(int r) const {
    const std::string bytes = test::rowText(display, r);
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
      std::size_t n = isSjisLeadByte(static_cast<std::uint8_t>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
      auto utf8 = sjisCharToUtf8(bytes.substr(i, n));
      out += utf8 ? *utf8 : std::string("\xEF\xBF\xBD");
      i += n;
    }
    return out;
  }

  // Whether the active page shows `image` exactly at (x, y) (true where it was stamped on index 0).
  bool shows(int x, int y, PictureId id) const {
    const BlockImage& image = game.sprites[id];
    for (int j = 0; j < image.height; ++j)
      for (int i = 0; i < image.width; ++i)
        if (display.readPixel(x + i, y + j) != image.at(i, j)) return false;
    return true;
  }
  // Whether the rectangle holds index 0 only.
  bool blank(int x1, int y1, int x2, int y2) const {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (display.readPixel(x, y) != 0) return false;
    return true;
  }

  void writeRecord(int slot, const PlayerRecord& record) {
    RecordsFile file;
    file.open(recordsPath());
    file.writeSlot(slot, record);
    file.close();
  }
  PlayerRecord readRecord(int slot) {
    RecordsFile file;
    file.open(recordsPath());
    return file.readSlot(slot);
  }
};

// The keys of battles planned against the generator: the computer's hand of every pass of the throw
// loop is known in advance, so each throw is made to come out as the test wants. All the keys go out
// in one batch; the throw loop takes one key a pass and the wait after a throw takes the "g".
class ThrowPlan {
 public:
  explicit ThrowPlan(const RandomGenerator& generator) : random_(generator) {}

  // A pass of the throw loop that reads `key` (no digit): the hand spins on.
  ThrowPlan& spin(KeyText key) {
    keys_.push_back(std::move(key));
    random_.drawInRange(3);
    return *this;
  }
  // A throw that comes out as `outcome`; `dropped` are read and dropped while the "g" is awaited.
  ThrowPlan& throwFor(Outcome outcome, std::vector<KeyText> dropped = {}) {
    const int computer = random_.drawInRange(3);
    lastComputerHand = computer;
    lastPlayerHand = handFor(computer, outcome);
    keys_.push_back(KeyText::character(static_cast<char>('0' + lastPlayerHand)));
    for (KeyText& k : dropped) keys_.push_back(std::move(k));
    keys_.push_back(KeyText::character('g'));
    return *this;
  }
  // Passes with `spinKey` until the computer's next hand is `computer`, then throws `player`.
  ThrowPlan& throwAgainst(int computer, int player) {
    for (;;) {
      RandomGenerator peek = random_;
      if (peek.drawInRange(3) == computer) break;
      spin(KeyText::character('x'));
    }
    random_.drawInRange(3);
    lastComputerHand = computer;
    lastPlayerHand = player;
    keys_.push_back(KeyText::character(static_cast<char>('0' + player)));
    keys_.push_back(KeyText::character('g'));
    return *this;
  }
  ThrowPlan& repeat(Outcome outcome, int times) {
    for (int i = 0; i < times; ++i) throwFor(outcome);
    return *this;
  }

  static int handFor(int computer, Outcome outcome) {
    switch (outcome) {
      case Outcome::won: return computer == 1 ? 3 : computer - 1;
      case Outcome::lost: return computer == 3 ? 1 : computer + 1;
      case Outcome::draw: break;
    }
    return computer;
  }

  std::vector<KeyText> keys() const { return keys_; }
  int lastComputerHand = 0;
  int lastPlayerHand = 0;

 private:
  RandomGenerator random_;
  std::vector<KeyText> keys_;
};

}  // namespace karpo::test
