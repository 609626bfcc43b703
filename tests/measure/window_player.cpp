// A whole game played in the window as a person would, for measuring what its recording makes (the
// length of its link, tools/measure_share.sh): karpo --record in a private X server, the keys sent
// with xdotool at a person's pace (a pause before each decision, taps for a short walk, a key held
// for a long one, a moment's thought before each throw), a name registered, all five floors walked
// and every battle fought to its end, then "q" on the final results.
//
// The player sees the game through its own recording: what the window wrote so far, replayed by the
// headless runner up to the game time the window is at now, gives the state the window shows (a
// recording replays exactly), and the floor walker of the lock-step playthrough plans the next walk
// from it, as a person plans from what they see; the enemies go on wandering while it thinks.
//
//   karpo_window_player OUT.keys [SEED [RECORDS]]
//
// RECORDS: a records file the game begins with (its copy is played on); none: no records file.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "support/floor_walker.h"
#include "support/karpo_run.h"
#include "support/x_session.h"

namespace karpo::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class WindowPlayer {
 public:
  WindowPlayer(fs::path dir, unsigned seed) : dir_(std::move(dir)), random_(seed) {}

  bool play() {
    program_ = std::make_unique<WindowProgram>(
        std::vector<std::string>{"--record", "game.keys"}, dir_, std::vector<std::string>{},
        std::map<std::string, std::string>{{"KARPO_CLOCK", "19:42:07.31"}});
    window_ = program_->waitForWindow();
    if (window_ == 0) return fail("no window came: " + program_->errorOutput());
    const WindowProgram::Geometry g = program_->geometry(window_);
    xdotool("mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2));

    // The title is read, then a name registered in slot 4 and chosen.
    pause(1800, 3200);
    key("0");
    pause(500, 900);
    key("4");
    pause(700, 1200);
    for (const char c : std::string("Mika")) {
      key(std::string(1, c));
      pause(110, 260);
    }
    pause(300, 600);
    key("Return");
    pause(800, 1400);
    key("4");

    for (int looks = 0; looks < 5000; ++looks) {
      const std::optional<Snapshot> s = look();
      if (!s) return fail("the recording does not replay: " + lastError_);
      const std::string screen = s->string("screen");
      if (screen == "floor") {
        walk(*s);
      } else if (screen == "battle") {
        fight(*s);
      } else if (screen == "results") {
        pause(4000, 6000);  // the closing scene is watched
        key("q");
        const std::optional<int> status = program_->wait(30000);
        if (status != 0) return fail("the window did not end by its quit: " + program_->errorOutput());
        return true;
      } else {
        pause(200, 400);
      }
    }
    return fail("the game did not come to its end");
  }

  int throws() const { return throws_; }
  int battles() const { return battles_; }
  double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  bool fail(const std::string& why) {
    std::fprintf(stderr, "karpo_window_player: %s\n", why.c_str());
    return false;
  }

  void pause(int fromMs, int toMs) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(fromMs, toMs)(random_)));
  }

  void key(const std::string& name) {
    xdotool("key " + name);
    ++expected_;
  }

  // The game as the window shows it now: the recording so far, then the game time since its last
  // key, replayed headless. The keys sent are waited for in the recording first (a moment).
  std::optional<Snapshot> look() {
    std::string script;
    int taken = 0;
    std::int64_t recordedMs = 0;
    for (int tries = 0; tries < 100; ++tries) {
      script = readFile(dir_ / "game.keys");
      taken = 0;
      recordedMs = 0;
      std::size_t at = 0;
      while (at < script.size()) {
        const std::size_t end = script.find('\n', at);
        const std::string line = script.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? script.size() : end + 1;
        if (line.rfind("wait ", 0) == 0) recordedMs += std::stoll(line.substr(5));
        if (line.rfind("press ", 0) == 0) {
          const std::size_t count = line.find(' ', 6);
          taken += count == std::string::npos ? 1 : std::stoi(line.substr(count + 1));
        }
      }
      if (taken >= expected_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    expected_ = std::max(expected_, taken);
    if (taken > lastTaken_) {
      lastTaken_ = taken;
      lastTakenAt_ = Clock::now();
      lastTakenMs_ = recordedMs;
    }
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastTakenAt_).count();
    const std::int64_t now = lastTakenMs_ + since;
    TempDir replay;
    const RunResult run = runScript(
        script + "wait " + std::to_string(std::max<std::int64_t>(1, now - recordedMs)) + "\n", replay.path());
    if (run.status != 3) {
      lastError_ = run.err;
      return std::nullopt;
    }
    return Snapshot(snapshotPath(replay.path(), "final"));
  }

  void walk(const Snapshot& s) {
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
    inBattle_ = false;
    const FloorWalker::Plan plan = walker_.plan(v);
    if (plan.idle || plan.steps.empty()) {
      pause(300, 700);
      return;
    }
    const std::size_t count = std::min(FloorWalker::stepsBeforeLooking(plan), plan.steps.size());
    // Only the first run of steps, then a look: the way changes as the enemies move.
    std::size_t run = 1;
    while (run < count && plan.steps[run] == plan.steps[0]) ++run;
    const std::string name = stepName(plan.steps[0]);
    if (run <= 4) {
      for (std::size_t k = 0; k < run; ++k) {
        key(name);
        pause(90, 170);
      }
    } else {
      // Held: the first repeat after about 660 ms, then one every 40 ms.
      const int holdMs = 660 + 40 * static_cast<int>(run - 2) + 20;
      xdotool("keydown " + name + " sleep " + std::to_string(holdMs / 1000.0) + " keyup " + name);
      ++expected_;  // at least the press; its repeats are counted by the game
    }
    pause(120, 350);
  }

  void fight(const Snapshot& s) {
    if (!inBattle_) {
      inBattle_ = true;
      awaitingGo_ = false;
      ++battles_;
      pause(900, 1600);  // the battle's opening is watched
    }
    if (!awaitingGo_) {
      pause(400, 1300);  // a moment's thought, the hand spinning
      key(std::to_string(std::uniform_int_distribution<int>(1, 3)(random_)));
      ++throws_;
      awaitingGo_ = true;
    } else {
      pause(500, 1100);  // the outcome is read
      key("g");
      awaitingGo_ = false;
      // After the third win or loss "g" ends the battle; the next look tells.
      if (s.number("battleWins") >= 3 || s.number("battleLosses") >= 3) inBattle_ = false;
    }
  }

  static std::string stepName(Step step) {
    switch (step) {
      case Step::up: return "Up";
      case Step::down: return "Down";
      case Step::left: return "Left";
      case Step::right: return "Right";
    }
    return "";
  }

  fs::path dir_;
  std::mt19937 random_;
  std::unique_ptr<WindowProgram> program_;
  unsigned long window_ = 0;
  FloorWalker walker_;
  int expected_ = 0;  // keys sent that the recording should hold by now, at least
  int lastTaken_ = 0;
  Clock::time_point lastTakenAt_ = Clock::now();
  std::int64_t lastTakenMs_ = 0;
  std::string lastError_;
  bool inBattle_ = false, awaitingGo_ = false;
  int throws_ = 0, battles_ = 0;
  Clock::time_point start_ = Clock::now();
};

}  // namespace
}  // namespace karpo::test

int main(int argc, char** argv) {
  using namespace karpo::test;
  if (argc < 2) {
    std::fputs("usage: karpo_window_player OUT.keys [SEED [RECORDS]]\n", stderr);
    return 2;
  }
  XServer& server = XServer::instance();
  if (server.display().empty()) {
    std::fprintf(stderr, "karpo_window_player: %s\n", server.failure().c_str());
    return 1;
  }
  TempDir dir;
  if (argc > 3) std::filesystem::copy_file(argv[3], dir.path() / "karpo.dat");
  WindowPlayer player(dir.path(), argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 1);
  if (!player.play()) return 1;
  std::filesystem::copy_file(dir.path() / "game.keys", argv[1],
                             std::filesystem::copy_options::overwrite_existing);
  std::printf("played in %.0f s: %d battles, %d throws\n", player.seconds(), player.battles(),
              player.throws());
  return 0;
}
