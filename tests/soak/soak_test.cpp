// The soak: one headless run of a thousand complete games of five floors, each ended by "g" at the
// final results, more than ten thousand battles in all. The game runs in this process on the
// runner's own host (HeadlessHost + GameSession); its key script comes through a pipe from the test, which
// looks at the game state directly each time the host announces a snapshot, and decides the next keys.
// Memory in use after the thousandth game must equal memory after the first within 1 MB, and the
// totals in karpo.dat must be exactly the throws played.
//
// KARPO_SOAK_SCALE (a factor, default 1) shrinks the run for slow builds: 0.05 plays 50 games.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/game.h"
#include "display/display.h"
#include "host/desktop/records_file.h"
#include "host/desktop/script_line_reader.h"
#include "host/headless/headless_host.h"
#include "shell/session.h"
#include "support/floor_walker.h"
#include "support/karpo_run.h"
#include "support/test_host.h"

namespace karpo::test {
namespace {

namespace fs = std::filesystem;

int soakGames() {
  const char* scale = std::getenv("KARPO_SOAK_SCALE");
  double factor = scale != nullptr && *scale != '\0' ? std::atof(scale) : 1.0;
  if (!(factor > 0)) factor = 1.0;
  return std::max(1, static_cast<int>(std::lround(1000 * factor)));
}

// The bytes of the heap in use (the sanitizer's own count under a sanitizer). The sanitizers hold
// freed blocks back for a while, so resident memory says nothing there.
std::size_t heapBytes() { return heapInUse(); }
constexpr bool kResidentMemoryMeans =
#ifdef KARPO_SANITIZER_HEAP
    false;
#else
    true;
#endif

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// What the driver sees of the game at a look: taken by the game's own thread each time the host is
// asked for keys, under a lock, so the driver never reads what the game is writing.
struct Seen {
  GameState state;
  Screen screen = Screen::title;  // what the player is looking at
  std::uint32_t randomState = 0;
};

// The runner's host with a look-out: every call goes to the HeadlessHost; before the host reads the
// script for keys, the state as it then stands is published. The script line that asks for a
// snapshot is read in such a call, and nothing changes the state between the publishing and the
// host's announcement of the snapshot.
class LookOutHost : public DisplayHost {
 public:
  LookOutHost(HeadlessHost& host, Game& game) : host_(host), game_(game) {}
  void fetchKeys(Display& display) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.state = game_.state;
      seen_.screen = game_.screen;
      seen_.randomState = game_.random.state();
    }
    host_.fetchKeys(display);
  }
  void letTimePass(Display& display, int milliseconds) override { host_.letTimePass(display, milliseconds); }
  TimeOfDay timeOfDay() override { return host_.timeOfDay(); }
  void keyTaken(const KeyText& key) override { host_.keyTaken(key); }

  Seen seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  HeadlessHost& host_;
  Game& game_;
  std::mutex mutex_;
  Seen seen_;
};

// The game on the runner's host in a thread of its own; standard output, where the host announces
// its snapshots, goes into a pipe for as long as the game runs.
class InProcessRun {
 public:
  explicit InProcessRun(const fs::path& dir) : records_((dir / "karpo.dat").string()) {
    int script[2], out[2];
    if (::pipe2(script, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("pipe failed");
    toGame_ = script[1];
    fromGame_ = out[0];
    reader_.adopt(script[0]);
    scriptReadEnd_ = script[0];
    std::fflush(stdout);
    savedStdout_ = ::dup(1);
    ::dup2(out[1], 1);
    ::close(out[1]);
    session_.attach(&lookOut_);
    thread_ = std::thread([this] {
      try {
        status_ = session_.run().failed() ? 1 : 0;
      } catch (const karpo::ScriptEnded&) {
        status_ = 3;
      } catch (const ScriptFailure& e) {
        failure_ = e.message;
      } catch (const std::exception& e) {
        failure_ = e.what();
      } catch (...) {
        failure_ = "the game ended by an exception";
      }
      std::printf("ended\n");
      std::fflush(stdout);
    });
  }

  ~InProcessRun() { stop(); }

  // Ends the script, waits for the game to end and gives standard output back.
  int stop() {
    if (toGame_ >= 0) ::close(toGame_);
    toGame_ = -1;
    if (thread_.joinable()) {
      // Drain the announcements until the game has ended, so it never waits on a full pipe.
      while (!sawEnd_ && readLine()) {
      }
      thread_.join();
    }
    if (savedStdout_ >= 0) {
      std::fflush(stdout);
      ::dup2(savedStdout_, 1);
      ::close(savedStdout_);
      savedStdout_ = -1;
    }
    if (fromGame_ >= 0) ::close(fromGame_);
    fromGame_ = -1;
    if (scriptReadEnd_ >= 0) ::close(scriptReadEnd_);
    scriptReadEnd_ = -1;
    session_.attach(nullptr);
    return status_;
  }

  // Sends the lines, then a snapshot line, and waits until the host has announced it: the game is
  // then waiting for the next line of its script. Gives the game as it stood at the snapshot.
  Seen look(const std::string& lines) {
    send(lines + "wait 1\nsnapshot look\n");
    while (readLine()) {
      if (line_ == "snapshot look") return lookOut_.seen();
    }
    fail("the game ended while the driver waited for it");
  }
  void send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(toGame_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail("writing the key script failed");
      done += static_cast<std::size_t>(n);
    }
  }

  // How the game ended, once stop() has returned: empty for an orderly end.
  const std::string& failure() const { return failure_; }

 private:
  bool readLine() {
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line_.assign(buffer_, 0, end);
        buffer_.erase(0, end + 1);
        if (line_ == "ended") {
          sawEnd_ = true;
          return false;
        }
        return true;
      }
      char chunk[512];
      ssize_t n = ::read(fromGame_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  RecordsFile records_;
  GameSession session_{records_};
  Game& game_ = session_.game();
  ScriptLineReader reader_;
  HeadlessHost host_{game_, reader_, TimeOfDay{9, 30, 0, 0}, fs::path(), -1, nullptr};
  LookOutHost lookOut_{host_, game_};
  int toGame_ = -1, fromGame_ = -1, scriptReadEnd_ = -1, savedStdout_ = -1;
  std::thread thread_;
  int status_ = -1;
  std::string failure_;
  std::string buffer_, line_;
  bool sawEnd_ = false;
};

// Plays the games: walks every floor with the floor walker, fights every battle to its end and counts
// every throw from the battle's own counts.
class SoakDriver {
 public:
  explicit SoakDriver(InProcessRun& run) : run_(run) {}

  long wins = 0, losses = 0, battles = 0, lostBattles = 0, throws = 0, draws = 0, looks = 0;
  const GameState& state() const { return seen_.state; }

  Screen look(const std::string& lines) {
    seen_ = run_.look(lines);
    ++looks;
    return seen_.screen;
  }

  // From the first look at floor 1 to the final results.
  void playFiveFloors(Screen scene) {
    for (long limit = 0; scene != Screen::results; ++limit) {
      if (limit > 100000) fail("a game does not come to its end");
      if (scene == Screen::floor)
        scene = walk();
      else if (scene == Screen::battle)
        scene = fight();
      else
        fail("unexpected screen " + std::string(screenName(scene)) + " during play");
    }
    if (state_.totalWins != wins || state_.totalLosses != losses)
      fail("the totals at the final results are not the throws played");
  }

 private:
  FloorView view() const {
    FloorView v;
    v.floor = static_cast<int>(state_.floor);
    v.contact = static_cast<int>(state_.contact);
    v.playerX = static_cast<int>(state_.playerX);
    v.playerY = static_cast<int>(state_.playerY);
    v.enemyAX = static_cast<int>(state_.enemyAX);
    v.enemyAY = static_cast<int>(state_.enemyAY);
    v.enemyBX = static_cast<int>(state_.enemyBX);
    v.enemyBY = static_cast<int>(state_.enemyBY);
    v.stairsX = static_cast<int>(state_.stairsX);
    v.stairsY = static_cast<int>(state_.stairsY);
    return v;
  }

  Screen walk() {
    const FloorWalker::Plan plan = walker_.plan(view());
    std::string lines;
    if (plan.idle || plan.steps.empty()) {
      lines = "wait 200\n";
    } else {
      for (const std::string& line : FloorWalker::keyLines(plan.steps, FloorWalker::stepsBeforeLooking(plan)))
        lines += line + "\n";
    }
    return look(lines);
  }

  // The computer's next hand is the generator's next draw: the driver picks what the throw should
  // come to (mostly a win, so that the thousand games stay within a few minutes, but lost throws,
  // lost battles and draws too) and checks that the game judged it so.
  Screen fight() {
    ++battles;
    if (state_.battleWins != 0 || state_.battleLosses != 0) fail("a battle began with counts");
    if (state_.totalWins != wins || state_.totalLosses != losses) fail("a battle began with wrong totals");
    long won = 0, lost = 0;
    std::string before;
    for (;;) {
      RandomGenerator next;
      next.setState(seen_.randomState);
      const int computer = next.drawInRange(3);
      const unsigned pick = chance_() % 10;
      const int outcome = pick < 5 ? 1 : pick < 7 ? 0 : -1;
      int hand = computer;
      for (int h = 1; h <= 3; ++h)
        if (throwOutcome(computer, h) == outcome) hand = h;
      if (look(before + "press " + std::to_string(hand) + "\n") != Screen::battle)
        fail("a throw left the battle");
      ++throws;
      if (state_.roll != computer || state_.playerHand != hand) fail("the throw was not the one made");
      const int judged = throwOutcome(static_cast<int>(state_.roll), static_cast<int>(state_.playerHand));
      if (judged > 0) ++won;
      if (judged < 0) ++lost;
      if (judged == 0) ++draws;
      if (state_.battleWins != won || state_.battleLosses != lost) fail("a throw was judged wrongly");
      if (won == 3 || lost == 3) break;
      before = "press g\n";
    }
    wins += won;
    losses += lost;
    if (lost == 3) ++lostBattles;
    return look("press g\n");
  }

  InProcessRun& run_;
  Seen seen_;
  const GameState& state_ = seen_.state;
  FloorWalker walker_;
  std::mt19937 chance_{20261220};
};

TEST(Soak, AThousandGamesInOneRun) {
  const int games = soakGames();
  constexpr int kSlot = 4;
  TempDir dir;
  InProcessRun run(dir.path());
  SoakDriver driver(run);
  std::size_t heapAfterWarmUp = 0, heapAtEnd = 0;
  long rssAfterWarmUp = 0, rssAtEnd = 0;
  std::string heapSeries;  // the heap in use after some of the games, for the record
  heapSeries.reserve(512);
  try {
    // Register a player in slot 4.
    Screen scene = driver.look("press 0\npress 4\ntype Soak\npress enter\n");
    if (scene != Screen::records) fail("no records screen after the registration");
    for (int game = 1; game <= games; ++game) {
      scene = driver.look("press " + std::to_string(kSlot) + "\n");
      if (scene != Screen::floor || driver.state().floor != 1) fail("the game did not begin on floor 1");
      if (driver.state().totalWins != driver.wins || driver.state().totalLosses != driver.losses)
        fail("the records screen did not load the saved totals");
      driver.playFiveFloors(scene);
      // "g": the record is saved and the game starts again.
      scene = driver.look("press g\nwait 3000\n");  // past the new game's title
      if (scene != Screen::records) fail("no records screen after \"g\"");
      if (game == 1) {
        heapAfterWarmUp = heapBytes();
        rssAfterWarmUp = residentKb();
      }
      if (game % std::max(1, games / 10) == 0 || game == 1)
        heapSeries += " " + std::to_string(game) + ":" + std::to_string(heapBytes());
    }
    heapAtEnd = heapBytes();
    rssAtEnd = residentKb();
    run.send("press q\n");
  } catch (const std::exception& e) {
    run.stop();
    FAIL() << e.what() << " (after " << driver.battles << " battles) " << run.failure();
  }
  const int status = run.stop();
  EXPECT_EQ(status, 0) << run.failure();

  std::printf("%d games, %ld battles (%ld lost), %ld throws (%ld won, %ld lost, %ld drawn), %ld looks\n",
              games, driver.battles, driver.lostBattles, driver.throws, driver.wins, driver.losses,
              driver.draws, driver.looks);
  std::printf("heap in use %zu -> %zu bytes, resident %ld -> %ld kB\n", heapAfterWarmUp, heapAtEnd,
              rssAfterWarmUp, rssAtEnd);
  std::printf("heap in use after game N:%s\n", heapSeries.c_str());
  EXPECT_GE(driver.battles, 10L * games);
  EXPECT_GT(driver.lostBattles, 0);
  EXPECT_GT(driver.draws, 0);
  const long heapGrowth = static_cast<long>(heapAtEnd) - static_cast<long>(heapAfterWarmUp);
  EXPECT_LT(std::labs(heapGrowth), 1L << 20) << "heap in use changed by " << heapGrowth << " bytes";
  if (kResidentMemoryMeans) {
    EXPECT_LT(rssAtEnd - rssAfterWarmUp, 1024)
        << "resident memory grew by " << rssAtEnd - rssAfterWarmUp << " kB";
  }

  const std::string file = readFile(dir.path() / "karpo.dat");
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kSlot) * 128);
  const std::string slot = file.substr((kSlot - 1) * 128);
  EXPECT_EQ(slot.substr(0, 20), std::string(16, ' ') + "Soak");
  EXPECT_EQ(doubleAt(slot, 20), static_cast<double>(driver.wins));
  EXPECT_EQ(doubleAt(slot, 28), static_cast<double>(driver.losses));
  EXPECT_EQ(slot.substr(36), std::string(92, '\0'));
}

}  // namespace
}  // namespace karpo::test
