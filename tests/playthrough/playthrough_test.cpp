// A whole game played on the real program in lock step: a driver reads every snapshot's state and
// decides the next keys. It registers a player, walks every floor to each enemy, fights every battle
// to its end counting the throws itself, takes the stairs of all five floors, checks the final
// results, the records screen after "g", plays on a little and quits, then reads the player's slot
// of karpo.dat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/floor_walker.h"
#include "support/karpo_run.h"

namespace karpo::test {
namespace {

namespace fs = std::filesystem;

// Where the two enemies of each floor start (A, then B).
struct EnemyStarts {
  int ax, ay, bx, by;
};
constexpr EnemyStarts kStarts[6] = {
    {0, 0, 0, 0},       {480, 25, 480, 270},  {280, 270, 480, 270},
    {70, 25, 480, 270}, {280, 270, 480, 270}, {70, 25, 25, 70},
};

// A name as the records file keeps it: right-justified in 20 bytes.
std::string nameField(const std::string& bytes) {
  return bytes.size() >= 20 ? bytes.substr(0, 20) : std::string(20 - bytes.size(), ' ') + bytes;
}

std::string padded(long value, int places) { return pictureText(static_cast<double>(value), places, 0); }

// The closing scene's lines, from the totals the driver counted.
std::string resultsTotalsLine(long wins, long losses) {
  return "成績" + padded(wins, 5) + " 勝 " + padded(losses, 5) + " 敗";
}
std::string resultsRateLine(long wins, long losses) {
  const auto w = static_cast<float>(wins), l = static_cast<float>(losses);
  const float rate = w / (w + l) * 100.0f;
  return "勝率" + pictureText(rate, 4, 2) + " %";
}
std::string battleTotalsLine(long wins, long losses) {
  return "トータル " + padded(wins, 5) + " 勝 " + padded(losses, 5) + " 敗";
}
// A records-screen line from column 5: the slot, the name, the counts and the rate.
std::string recordsLine(int slot, const std::string& nameUtf8Field, long wins, long losses) {
  const auto w = static_cast<double>(wins), l = static_cast<double>(losses);
  const double rate = w + l == 0 ? 0.0 : w / (w + l) * 100.0;
  return " " + std::to_string(slot) + " " + "  " + nameUtf8Field + "   " + padded(wins, 6) + " " +
         padded(losses, 6) + "     " + pictureText(rate, 3, 2);
}

FloorView viewOf(const Snapshot& s) {
  FloorView v;
  v.floor = static_cast<int>(s.number("floor"));
  v.contact = static_cast<int>(s.number("contact"));
  v.playerX = static_cast<int>(s.number("playerX"));
  v.playerY = static_cast<int>(s.number("playerY"));
  v.enemyAX = static_cast<int>(s.number("enemyAX"));
  v.enemyAY = static_cast<int>(s.number("enemyAY"));
  v.enemyBX = static_cast<int>(s.number("enemyBX"));
  v.enemyBY = static_cast<int>(s.number("enemyBY"));
  v.stairsX = static_cast<int>(s.number("stairsX"));
  v.stairsY = static_cast<int>(s.number("stairsY"));
  return v;
}

// Within one enemy step of (x, y): a floor start is followed by one main-loop pass before the look.
bool nearStart(double ex, double ey, int x, int y) {
  const double dx = std::abs(ex - x), dy = std::abs(ey - y);
  return (dx == 0 && dy <= 5) || (dy == 0 && dx <= 5);
}

struct Player {
  const char* clock;
  int slot;
  const char* typed;        // the name as typed (UTF-8)
  const char* storedBytes;  // the same name in Shift-JIS, as the file holds it

  friend void PrintTo(const Player& p, std::ostream* os) { *os << p.clock << " slot " << p.slot; }
};

class Driver {
 public:
  Driver(const fs::path& dir, const Player& player)
      : dir_(dir), run_(dir, {"--clock", player.clock}), random_(player.slot) {}

  LockStepRun& run() { return run_; }
  long wins() const { return wins_; }
  long losses() const { return losses_; }
  int looks() const { return looks_; }
  int battles() const { return battles_; }
  int lostBattles() const { return lostBattles_; }
  const std::vector<int>& floorsEntered() const { return floorsEntered_; }

  // Everything sent so far but the snapshot lines: the whole game as a key script.
  const std::string& script() const { return script_; }

  void send(const std::string& lines) {
    script_ += lines + "\n";
    run_.send(lines);
  }

  // Sends the lines, lets them be played out and looks at the screen.
  Snapshot look(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    send(text + "wait 1");
    ++looks_;
    if (!run_.snapshot("look")) throw std::runtime_error("karpo ended before the snapshot");
    return Snapshot(snapshotPath(dir_, "look"));
  }

  // Plays from a look at a floor or a battle until `done` holds for a look.
  template <class Done>
  Snapshot playUntil(Snapshot s, Done done) {
    for (int limit = 0; !done(s); ++limit) {
      if (limit > 20000) throw std::runtime_error("the game does not come to an end");
      const std::string screen = s.string("screen");
      if (screen == "floor")
        s = walk(s);
      else if (screen == "battle")
        s = fight(s);
      else
        throw std::runtime_error("unexpected screen " + screen + " during play");
      if (::testing::Test::HasFatalFailure()) return s;
    }
    return s;
  }

 private:
  Snapshot walk(const Snapshot& s) {
    const FloorView v = viewOf(s);
    const FloorWalker::Plan plan = walker_.plan(v);
    std::vector<std::string> lines;
    if (plan.idle || plan.steps.empty())
      lines.emplace_back("wait 200");
    else
      lines = FloorWalker::keyLines(plan.steps, FloorWalker::stepsBeforeLooking(plan));
    Snapshot next = look(lines);
    const std::string screen = next.string("screen");
    const int floor = static_cast<int>(next.number("floor"));
    if (screen == "results") {
      // Only the stairs of floor 5, with both enemies beaten, lead here.
      EXPECT_EQ(v.floor, 5);
      EXPECT_EQ(v.contact, 3);
    } else if (floor != v.floor) {
      EXPECT_EQ(floor, v.floor + 1);
      EXPECT_EQ(v.contact, 3) << "the stairs were taken before both enemies were beaten";
      EXPECT_EQ(next.number("contact"), 0);
      EXPECT_EQ(next.number("playerX"), 25);
      EXPECT_EQ(next.number("playerY"), 25);
      floorsEntered_.push_back(floor);
    }
    return next;
  }

  Snapshot fight(const Snapshot& start) {
    ++battles_;
    EXPECT_EQ(start.number("battleWins"), 0);
    EXPECT_EQ(start.number("battleLosses"), 0);
    EXPECT_EQ(start.number("totalWins"), wins_);
    EXPECT_EQ(start.number("totalLosses"), losses_);
    // The battle shows the totals as they stood before it.
    EXPECT_EQ(start.textRow(14).substr(13, battleTotalsLine(wins_, losses_).size()),
              battleTotalsLine(wins_, losses_));
    const int contact = static_cast<int>(start.number("contact"));
    const int met = static_cast<int>(start.number("contactStep"));
    const double x = start.number("playerX"), y = start.number("playerY");
    const int floor = static_cast<int>(start.number("floor"));
    EXPECT_TRUE(met == 1 || met == 2);

    long won = 0, lost = 0;
    std::vector<std::string> before;  // the "g" that closes the previous throw
    for (;;) {
      const int hand = static_cast<int>(random_() % 3) + 1;
      before.push_back("press " + std::to_string(hand));
      Snapshot t = look(before);
      EXPECT_EQ(t.string("screen"), "battle");
      EXPECT_EQ(t.number("playerHand"), hand);
      const int computer = static_cast<int>(t.number("roll"));
      EXPECT_TRUE(computer >= 1 && computer <= 3) << computer;
      const int outcome = throwOutcome(computer, hand);
      if (outcome > 0) ++won;
      if (outcome < 0) ++lost;
      EXPECT_EQ(t.number("battleWins"), won) << "computer " << computer << ", player " << hand;
      EXPECT_EQ(t.number("battleLosses"), lost) << "computer " << computer << ", player " << hand;
      // The message box from row 8, column 42.
      const std::string message = outcome > 0 ? "その調子よ。           " : "やんなっちゃうわね。  ";
      if (outcome != 0) {
        EXPECT_EQ(t.textRow(8).substr(41, message.size()), message);
      }
      if (::testing::Test::HasFailure()) throw std::runtime_error("the battle went wrong");
      if (won == 3 || lost == 3) break;
      before = {"press g"};
    }
    wins_ += won;
    losses_ += lost;

    Snapshot after = look({"press g"});
    const std::string screen = after.string("screen");
    if (lost == 3) {
      ++lostBattles_;
      // Back to the start of the floor, both enemies with it.
      EXPECT_EQ(screen, "floor");
      EXPECT_EQ(after.number("contact"), 0);
      EXPECT_EQ(after.number("contactStep"), 0);
      EXPECT_EQ(after.number("playerX"), 25);
      EXPECT_EQ(after.number("playerY"), 25);
      EXPECT_TRUE(
          nearStart(after.number("enemyAX"), after.number("enemyAY"), kStarts[floor].ax, kStarts[floor].ay));
      EXPECT_TRUE(
          nearStart(after.number("enemyBX"), after.number("enemyBY"), kStarts[floor].bx, kStarts[floor].by));
    } else {
      // The player stays where the battle began; the beaten enemy is off the floor.
      EXPECT_EQ(after.number("playerX"), x);
      EXPECT_EQ(after.number("playerY"), y);
      if (screen == "floor") {
        EXPECT_EQ(after.number("contact"), contact);
        const char* ex = met == 1 ? "enemyAX" : "enemyBX";
        const char* ey = met == 1 ? "enemyAY" : "enemyBY";
        EXPECT_EQ(after.number(ex), 0);
        EXPECT_EQ(after.number(ey), 0);
      } else {
        // The other enemy, back at its start, stood on the player: the next battle began at once.
        EXPECT_EQ(screen, "battle");
        EXPECT_EQ(after.number("contact"), 3);
      }
    }
    return after;
  }

  fs::path dir_;
  std::string script_;
  LockStepRun run_;
  std::mt19937 random_;
  FloorWalker walker_;
  long wins_ = 0, losses_ = 0;
  int looks_ = 0, battles_ = 0, lostBattles_ = 0;
  std::vector<int> floorsEntered_;
};

class Playthrough : public ::testing::TestWithParam<Player> {};

TEST_P(Playthrough, FiveFloorsResultsRecordsAndQuit) {
  const Player& player = GetParam();
  TempDir dir;
  Driver driver(dir.path(), player);
  const std::string field = nameField(player.storedBytes);
  // The name column of the records screen in UTF-8: the filling blanks, then the name as typed.
  const std::string shownField = std::string(field.find_first_not_of(' '), ' ') + std::string(player.typed);

  // Registration, then the choice.
  Snapshot s = driver.look({"press 0", "press " + std::to_string(player.slot),
                            "type " + std::string(player.typed), "press enter"});
  ASSERT_EQ(s.string("screen"), "records");
  const int row = player.slot + 4;
  EXPECT_EQ(s.textRow(row).substr(4, recordsLine(player.slot, shownField, 0, 0).size()),
            recordsLine(player.slot, shownField, 0, 0));

  s = driver.look({"press " + std::to_string(player.slot)});
  ASSERT_EQ(s.string("screen"), "floor");
  EXPECT_EQ(s.number("floor"), 1);
  EXPECT_EQ(s.number("slotNumber"), player.slot);
  EXPECT_EQ(s.bytes("playerName"), field);
  EXPECT_EQ(s.number("totalWins"), 0);
  EXPECT_EQ(s.number("totalLosses"), 0);

  // The five floors.
  s = driver.playUntil(s, [](const Snapshot& look) { return look.string("screen") == "results"; });
  if (HasFatalFailure()) return;
  EXPECT_EQ(driver.floorsEntered(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_GE(driver.battles(), 10);
  const long wins = driver.wins(), losses = driver.losses();
  EXPECT_GE(wins, 30);
  EXPECT_EQ(s.number("totalWins"), wins);
  EXPECT_EQ(s.number("totalLosses"), losses);
  EXPECT_EQ(s.textRow(8).substr(0, 24), std::string(24, ' '));
  EXPECT_EQ(s.textRow(8).substr(24, resultsTotalsLine(wins, losses).size()), resultsTotalsLine(wins, losses));
  EXPECT_EQ(s.textRow(10).substr(0, 27), std::string(27, ' '));
  EXPECT_EQ(s.textRow(10).substr(27, resultsRateLine(wins, losses).size()), resultsRateLine(wins, losses));

  // "g": saved, and the records screen of the new game lists the new totals.
  s = driver.look({"press g", "wait 3000"});  // past the new game's title
  ASSERT_EQ(s.string("screen"), "records");
  EXPECT_EQ(s.textRow(row).substr(4, recordsLine(player.slot, shownField, wins, losses).size()),
            recordsLine(player.slot, shownField, wins, losses));

  // The same player again, a little play, then "q" on the floor.
  s = driver.look({"press " + std::to_string(player.slot)});
  ASSERT_EQ(s.string("screen"), "floor");
  EXPECT_EQ(s.number("floor"), 1);
  EXPECT_EQ(s.number("totalWins"), wins);
  EXPECT_EQ(s.number("totalLosses"), losses);
  const int battlesBefore = driver.battles();
  s = driver.playUntil(s, [&](const Snapshot& look) {
    return driver.battles() > battlesBefore && look.string("screen") == "floor";
  });
  if (HasFatalFailure()) return;
  driver.send("press q");
  RunResult end = driver.run().finish();
  EXPECT_EQ(end.status, 0) << end.err;

  // The slot: the name field, the totals as little-endian doubles, 92 zero bytes.
  const std::string file = readFile(dir.path() / "karpo.dat");
  ASSERT_GE(file.size(), static_cast<std::size_t>(player.slot) * 128);
  const std::string slot = file.substr((player.slot - 1) * 128, 128);
  EXPECT_EQ(slot.substr(0, 20), field);
  EXPECT_EQ(doubleAt(slot, 20), static_cast<double>(driver.wins()));
  EXPECT_EQ(doubleAt(slot, 28), static_cast<double>(driver.losses()));
  EXPECT_EQ(slot.substr(36), std::string(92, '\0'));
  EXPECT_GT(driver.wins() + driver.losses(), wins + losses);

  // The same script from a file plays the same game: the lock step changed nothing.
  TempDir again;
  RunResult replay = runScript(driver.script(), again.path(), {"--clock", player.clock});
  EXPECT_EQ(replay.status, 0) << replay.err;
  EXPECT_EQ(readFile(again.path() / "karpo.dat"), file);
  if (const char* keep = std::getenv("KARPO_PLAYTHROUGH_SCRIPT_DIR")) {
    // For tools/measure.sh: the key script of the whole game.
    writeFile(fs::path(keep) / ("slot" + std::to_string(player.slot) + ".keys"),
              "# karpo --headless --clock " + std::string(player.clock) + "\n" + driver.script());
  }

  RecordProperty("looks", driver.looks());
  RecordProperty("battles", driver.battles());
  std::printf("clock %s: %d battles (%d lost), %ld won and %ld lost throws, %d looks\n", player.clock,
              driver.battles(), driver.lostBattles(), driver.wins(), driver.losses(), driver.looks());
}

INSTANTIATE_TEST_SUITE_P(Clocks, Playthrough,
                         ::testing::Values(Player{"12:00:00.00", 1, "Ann", "Ann"},
                                           Player{"07:31:15.42", 5, "カルポ", "\x83\x4a\x83\x8b\x83\x7c"},
                                           Player{"23:59:59.99", 9, "Taro Yamada", "Taro Yamada"}),
                         [](const ::testing::TestParamInfo<Player>& info) {
                           return "slot" + std::to_string(info.param.slot);
                         });

}  // namespace
}  // namespace karpo::test
