// The real-time host on a fake platform: a clock that moves only when the host waits, and events
// that come at given moments. No window, no browser: the pace, keys that come during a sleep, the
// present gate, the cursor's marks, a hidden window and a stall, each decided by the one host the
// window and the page both stand on.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/pacing.h"
#include "display/composer.h"
#include "host/shared/key_repeat.h"
#include "host/shared/real_time_host.h"

namespace karpo {
namespace {

class FakePlatform : public RealTimePlatform {
 public:
  // Something that happens at a moment of the fake clock.
  void at(double ms, std::function<void(RealTimeHost&)> event) { events_.push_back({ms, std::move(event)}); }
  void typeAt(double ms, const std::string& text) {
    at(ms, [ms, text](RealTimeHost& host) { host.textTyped(text, ms); });
  }
  void pressAt(double ms, HostKey key) {
    at(ms, [ms, key](RealTimeHost& host) { host.keyPressed(key, {}, false, ms); });
  }
  void hideBetween(double from, double to) {
    at(from, [this](RealTimeHost&) { hidden_ = true; });
    at(to, [this](RealTimeHost&) { hidden_ = false; });
  }

  double now() override { return clock; }
  void takeEvents(RealTimeHost& host) override {
    while (!events_.empty() && events_.front().ms <= clock) {
      auto event = std::move(events_.front().event);
      events_.pop_front();
      event(host);
    }
  }
  void waitForEvent(std::optional<double> untilMs) override {
    ++waits;
    double wake = untilMs.value_or(events_.empty() ? -1 : events_.front().ms);
    if (!events_.empty()) wake = std::min(wake, events_.front().ms);
    if (wake < 0) throw std::logic_error("a wait for ever with nothing to come");
    if (!untilMs) ++sleepsForEver;
    clock = std::max(clock, wake);
  }
  void present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) override {
    presentTimes.push_back(clock);
    wholes += whole ? 1 : 0;
    lastChanged = changed;
    shown.assign(frame, frame + kPagePixels);
  }
  TimeOfDay localTime() override { return {8, 30, 0, 0}; }
  bool hidden() override { return hidden_; }
  void command(WindowCommand command) override { commands.push_back(command); }
  void polled() override { ++polls; }
  void replayChanged(const ReplayState& state) override { replays.push_back(state); }

  double clock = 1000;
  int waits = 0;
  int sleepsForEver = 0;
  int polls = 0;
  int wholes = 0;
  std::vector<double> presentTimes;
  std::vector<PictureRect> lastChanged;
  std::vector<std::uint32_t> shown;
  std::vector<WindowCommand> commands;
  std::vector<ReplayState> replays;

 private:
  struct Event {
    double ms;
    std::function<void(RealTimeHost&)> event;
  };
  std::deque<Event> events_;  // in the order of their moments
  bool hidden_ = false;
};

struct RealTime : ::testing::Test {
  FakePlatform platform;
  Display display;
  RealTimeHost host{display, platform};

  RealTime() { display.selectPages(0, 0); }

  // Polls as a waiting screen does (a poll, then 10 ms of game time, idle or not) until a key comes.
  KeyText nextKey(bool idle, int polls = 100000) {
    for (int i = 0; i < polls; ++i) {
      KeyText key = display.pollKey();
      if (!key.empty()) return key;
      if (idle) {
        display.idleUntilKey(10);
      } else {
        display.wait(10);
      }
    }
    return {};
  }
};

TEST_F(RealTime, GameTimeKeepsToRealTimeAndALatePassIsMadeUp) {
  display.wait(100);
  EXPECT_EQ(host.gameTime(), 100);
  EXPECT_DOUBLE_EQ(platform.clock, 1100) << "the pass lasts until real time has caught up";
  // The game's own work took 30 ms before its next pause: that pause is shorter by as much.
  platform.clock += 30;
  display.wait(50);
  EXPECT_DOUBLE_EQ(platform.clock, 1150);
  // Work longer than the pause: the pass ends at once, and the next deadlines hold.
  platform.clock += 80;
  display.wait(50);
  EXPECT_DOUBLE_EQ(platform.clock, 1230);
  display.wait(50);
  EXPECT_DOUBLE_EQ(platform.clock, 1250);
  EXPECT_EQ(host.gameTime(), 250);
}

TEST_F(RealTime, AStallIsForgivenNotRacedThrough) {
  display.wait(100);
  platform.clock += 5000;  // the process was stopped for five seconds
  display.wait(10);
  // No more than GamePace::kMaxLagMs is made up: passes run at once for that long, then keep pace.
  const double stalledAt = platform.clock;
  int atOnce = 0;
  for (;;) {
    display.wait(10);
    if (platform.clock != stalledAt) break;
    ++atOnce;
  }
  EXPECT_EQ(atOnce, static_cast<int>(GamePace::kMaxLagMs) / 10);
  EXPECT_EQ(host.gameTime(), 110 + 10 * (atOnce + 1));
}

TEST_F(RealTime, AKeyThatCameDuringAnIdleSleepIsTakenAtTheGameTimeItCame) {
  display.wait(50);
  platform.typeAt(1050 + 300, "x");
  const int waitsBefore = platform.waits;
  EXPECT_EQ(nextKey(/*idle=*/true), KeyText("x"));
  EXPECT_GE(host.gameTime(), 350) << "the polls slept through are caught up first";
  EXPECT_LE(host.gameTime(), 360);
  EXPECT_EQ(host.gameTime() % 10, 0) << "game time moved only by the polls' 10 ms";
  EXPECT_LE(platform.waits - waitsBefore, 3) << "the sleep does not wake on its own";
  EXPECT_EQ(platform.sleepsForEver, 1);
}

TEST_F(RealTime, KeysWaitForTheNextGameTimeAfterAPollThatFoundNothing) {
  display.wait(10);
  EXPECT_TRUE(display.pollKey().empty());
  platform.typeAt(platform.clock, "z");
  EXPECT_TRUE(display.pollKey().empty()) << "handed over at a second poll of the same game time";
  display.wait(10);
  EXPECT_EQ(display.pollKey(), KeyText("z"));
  // At the first poll of a game time a key is handed over at once.
  platform.typeAt(platform.clock + 1, "y");
  display.wait(10);
  EXPECT_EQ(display.pollKey(), KeyText("y"));
}

TEST_F(RealTime, AScreenThatNeverLetsTimePassStillGetsItsKeys) {
  display.wait(10);
  EXPECT_TRUE(display.pollKey().empty());
  platform.typeAt(platform.clock, "x");
  KeyText key;
  for (int polls = 0; polls < 5000 && key.empty(); ++polls) key = display.pollKey();
  EXPECT_EQ(key, KeyText("x"));
}

TEST_F(RealTime, TheWindowsOwnKeysGoToThePlatformNotTheGame) {
  platform.pressAt(platform.clock, functionKey(10));
  platform.pressAt(platform.clock, HostKey::up);
  EXPECT_EQ(nextKey(false), KeyText::special(kCodeUp));
  ASSERT_EQ(platform.commands.size(), 1u);
  EXPECT_EQ(platform.commands[0], WindowCommand::toggleAspect);
  EXPECT_TRUE(display.pollKey().empty());
}

// The player's keys (karpo.conf's key lines), through the host as the window and the page meet
// them: a key given to an action plays it, the key it replaced no longer does, a typed line and
// the digits stay as they are.
TEST_F(RealTime, TheKeysThePlayerChoseAreTheOnesThatPlay) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> lines;
    bool typedLine;  // a name is being typed
    std::function<void(RealTimeHost&, double)> input;
    std::optional<KeyText> key;  // what the game gets
    WindowCommand command = WindowCommand::none;
  };
  const auto type = [](const char* text) {
    return [text](RealTimeHost& h, double at) { h.textTyped(text, at); };
  };
  const auto press = [](HostKey key, bool shift = false) {
    return [key, shift](RealTimeHost& h, double at) { h.keyPressed(key, {false, shift, false}, false, at); };
  };
  const Case cases[] = {
      {"a remapped key plays", {{"key.up", "w"}}, false, type("w"), KeyText::special(kCodeUp)},
      {"the old key no longer does", {{"key.up", "w"}}, false, press(HostKey::up), std::nullopt},
      {"the other keys as they were",
       {{"key.up", "w"}},
       false,
       press(HostKey::down),
       KeyText::special(kCodeDown)},
      {"a name is typed as it is", {{"key.up", "w"}}, true, type("w"), KeyText("w")},
      {"and its keys are the game's own",
       {{"key.up", "w"}},
       true,
       press(HostKey::up),
       KeyText::special(kCodeUp)},
      {"a key for go-on", {{"key.go-on", "space"}}, false, type(" "), KeyText("g")},
      {"g no longer goes on", {{"key.go-on", "space"}}, false, type("g"), std::nullopt},
      {"a named key for quit", {{"key.quit", "escape"}}, false, press(HostKey::escape), KeyText("q")},
      {"a second key for a throw", {{"key.throw-2", "k"}}, false, type("k"), KeyText("2")},
      {"the digit still throws", {{"key.throw-2", "k"}}, false, type("2"), KeyText("2")},
      {"a refused key changes nothing", {{"key.up", "q"}}, false, type("q"), KeyText("q")},
      {"the window's command on a letter",
       {{"key.picture", "p"}},
       false,
       type("p"),
       std::nullopt,
       WindowCommand::savePicture},
      {"F12 then gives nothing", {{"key.picture", "p"}}, false, press(functionKey(12)), std::nullopt},
      {"Shift+F10 keeps the scaling",
       {{"key.aspect", "a"}},
       false,
       press(functionKey(10), true),
       std::nullopt,
       WindowCommand::toggleScaling},
      {"F10 alone gives nothing", {{"key.aspect", "a"}}, false, press(functionKey(10)), std::nullopt},
      {"Alt+Enter stays full screen",
       {{"key.enter", "space"}},
       false,
       [](RealTimeHost& h, double at) {
         h.keyPressed(HostKey::enter, {true, false, false}, false, at);
       },
       std::nullopt,
       WindowCommand::toggleFullscreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    Display shown;
    shown.selectPages(0, 0);
    RealTimeHost h(shown, fake);
    Controls controls;
    for (const auto& [name, value] : c.lines) controls.takeLine(name, value);
    controls.settle();
    h.setControls(controls);
    shown.showTextCursor(c.typedLine);
    c.input(h, fake.clock);
    shown.wait(10);
    KeyText got = shown.pollKey();
    if (got.empty()) {
      shown.wait(10);
      got = shown.pollKey();
    }
    EXPECT_EQ(got.empty() ? std::nullopt : std::optional<KeyText>(got), c.key);
    EXPECT_EQ(fake.commands, c.command == WindowCommand::none ? std::vector<WindowCommand>{}
                                                              : std::vector<WindowCommand>{c.command});
  }
}

// A direction held on the pad walks as far as the cursor key held as long: the same keys at the
// same game times, on a waiting screen that sleeps and on one that keeps polling.
TEST(RealTimePads, AHeldStickRepeatsAsTheHeldKeyDoes) {
  constexpr double kPressed = 1100, kReleased = 2500;
  const auto play = [](bool pad, bool idle) {
    FakePlatform fake;
    Display shown;
    shown.selectPages(0, 0);
    RealTimeHost h(shown, fake);
    if (pad) {
      PadState down;
      down.axes[1] = 0.9;
      fake.at(kPressed, [down](RealTimeHost& host) { host.padChanged(3, down, kPressed); });
      fake.at(kReleased, [](RealTimeHost& host) { host.padChanged(3, PadState{}, kReleased); });
    } else {
      // The X server's repeat of a held key: the press, then repeats after the delay.
      fake.at(kPressed, [](RealTimeHost& host) { host.keyPressed(HostKey::down, {}, false, kPressed); });
      for (double at = kPressed + kKeyRepeatDelayMs; at < kReleased; at += kKeyRepeatIntervalMs)
        fake.at(at, [at](RealTimeHost& host) { host.keyPressed(HostKey::down, {}, true, at); });
    }
    fake.at(3000, [](RealTimeHost& host) { host.textTyped("q", 3000); });
    std::vector<std::int64_t> times;
    for (int polls = 0; polls < 1000; ++polls) {
      const KeyText key = shown.pollKey();
      if (key == KeyText("q")) break;
      if (!key.empty()) times.push_back(h.gameTime());
      if (idle) {
        shown.idleUntilKey(10);
      } else {
        shown.wait(10);
      }
    }
    return times;
  };
  for (const bool idle : {true, false}) {
    SCOPED_TRACE(idle ? "a sleeping screen" : "a polling screen");
    const std::vector<std::int64_t> keyboard = play(false, idle);
    EXPECT_EQ(keyboard.size(), 20u) << "the press and 19 repeats";
    EXPECT_EQ(play(true, idle), keyboard);
  }
}

TEST(RealTimePads, AButtonGivesItsKeyAndTheSlotPointedAtIsToldAndChosenByItsDigit) {
  struct PointingPlatform : FakePlatform {
    void padPointsAt(int slot) override { pointed.push_back(slot); }
    std::vector<int> pointed;
  } fake;
  Display shown;
  shown.selectPages(0, 0);
  RealTimeHost h(shown, fake);
  const auto tap = [&](PadButton b, double at) {
    fake.at(at, [b, at](RealTimeHost& host) {
      PadState s;
      s[b] = true;
      host.padChanged(0, s, at);
      host.padChanged(0, PadState{}, at + 1);
    });
  };
  tap(PadButton::rightShoulder, 1010);
  tap(PadButton::rightShoulder, 1020);
  tap(PadButton::rightTrigger, 1030);
  tap(PadButton::y, 1040);
  tap(PadButton::start, 1050);
  std::string keys;
  for (int polls = 0; polls < 100; ++polls) {
    keys += shown.pollKey().bytes();
    shown.wait(10);
  }
  EXPECT_EQ(keys, "3g\r");
  EXPECT_EQ(fake.pointed, (std::vector<int>{2, 3}));
  // Pulled out while a direction is held: it walks no more.
  const double held = fake.clock + 10;
  fake.at(held, [held](RealTimeHost& host) {
    PadState left;
    left[PadButton::dpadLeft] = true;
    host.padChanged(0, left, held);
  });
  fake.at(held + 100, [](RealTimeHost& host) { host.padRemoved(0); });
  keys.clear();
  for (int polls = 0; polls < 200; ++polls) {
    keys += shown.pollKey().bytes();
    shown.wait(10);
  }
  EXPECT_EQ(keys, KeyText::special(kCodeLeft).bytes()) << "one step, no repeats";
}

TEST_F(RealTime, PresentsWhatChangedAtMostOnceARefresh) {
  display.wait(100);
  const std::size_t settled = platform.presentTimes.size();
  display.wait(100);
  EXPECT_EQ(platform.presentTimes.size(), settled) << "nothing changed, nothing to present";

  // A change is presented once, inside the wait that follows it, and only its tile goes out.
  display.setPixel(40, 20, 4);
  display.wait(1);
  ASSERT_EQ(platform.presentTimes.size(), settled + 1);
  EXPECT_EQ(platform.lastChanged, (std::vector<PictureRect>{{32, 16, 32, 16}}));
  display.wait(100);
  EXPECT_EQ(platform.presentTimes.size(), settled + 1) << "presented once, not again";

  // A change every millisecond for 200 ms: at most one present a refresh (60 a second).
  const std::size_t before = platform.presentTimes.size();
  for (int i = 0; i < 200; ++i) {
    display.setPixel(i, 20, 4);
    display.wait(1);
  }
  const std::size_t shown = platform.presentTimes.size() - before;
  EXPECT_GE(shown, 11u);
  EXPECT_LE(shown, 13u);
  for (std::size_t i = before + 1; i < platform.presentTimes.size(); ++i)
    EXPECT_GE(platform.presentTimes[i] - platform.presentTimes[i - 1], 1000.0 / 60 - 1e-9);
  // What was shown is the display's picture.
  display.wait(50);
  std::vector<std::uint32_t> expected(kPagePixels);
  composeFrame(display, expected.data());
  EXPECT_EQ(platform.shown, expected);
}

TEST_F(RealTime, AChangeMadeWhileIdlingIsStillPresented) {
  display.wait(50);
  const std::size_t presents = platform.presentTimes.size();
  display.setPixel(5, 5, 7);
  platform.typeAt(platform.clock + 200, "y");
  EXPECT_EQ(nextKey(/*idle=*/true), KeyText("y"));
  EXPECT_EQ(platform.presentTimes.size(), presents + 1);
  EXPECT_FALSE(display.changedTiles().any());
}

TEST_F(RealTime, TheTypedLinesCursorBlinksWithGameTimeAndItsCellsAreMarked) {
  display.moveCursor(5, 10);
  display.setTextColour(6);
  display.showTextCursor(true);
  display.wait(1);
  ASSERT_FALSE(platform.shown.empty());
  const auto underline = [&](int row, int column) {
    return platform
        .shown[static_cast<std::size_t>(row * kCellHeight - 1) * kPageWidth + (column - 1) * kCellWidth];
  };
  const std::uint32_t lit = underline(5, 10);
  EXPECT_NE(lit, 0xFF000000u) << "lit in the first half of the blink";
  // The idle wait of a typed line keeps the pace: the blink is presented on time, no key needed.
  const std::size_t before = platform.presentTimes.size();
  for (int i = 0; i < kTextCursorBlinkMs / 10; ++i) display.idleUntilKey(10);
  EXPECT_EQ(platform.presentTimes.size(), before + 1);
  EXPECT_EQ(underline(5, 10), 0xFF000000u) << "dark in the second half";
  EXPECT_EQ(platform.lastChanged, (std::vector<PictureRect>{{64, 64, 32, 16}})) << "only the cursor's tile";
  // The cursor moves: the cell it left is dark again, the new one lit.
  for (int i = 0; i < kTextCursorBlinkMs / 10; ++i) display.wait(10);
  display.moveCursor(5, 11);
  display.wait(20);  // past the next refresh
  EXPECT_EQ(underline(5, 10), 0xFF000000u);
  EXPECT_EQ(underline(5, 11), lit);
  EXPECT_EQ(platform.sleepsForEver, 0) << "a blinking line never sleeps until a key";
}

TEST_F(RealTime, AHiddenWindowStopsGameTime) {
  display.wait(100);  // real time 1100
  platform.hideBetween(1100, 6100);
  display.setPixel(1, 1, 3);
  display.wait(100);
  // Five seconds hidden: the pass went on after them, its 100 ms of game time unchanged.
  EXPECT_EQ(host.gameTime(), 200);
  EXPECT_DOUBLE_EQ(platform.clock, 6200);
  EXPECT_GE(platform.sleepsForEver, 1) << "hidden, it sleeps until it is shown again";
  ASSERT_FALSE(platform.presentTimes.empty());
  EXPECT_DOUBLE_EQ(platform.presentTimes.back(), 1100) << "what changed is shown before it sleeps";
  // No catching up afterwards: the next pass keeps the pace.
  display.wait(10);
  EXPECT_DOUBLE_EQ(platform.clock, 6210);
}

TEST_F(RealTime, TheClockIsItsFirstReadingPlusGameTime) {
  display.wait(500);
  const TimeOfDay first = display.readClock();
  EXPECT_EQ(first.hour, 8);
  EXPECT_EQ(first.minute, 30);
  platform.clock += 10000;  // real time alone moves the clock not
  display.wait(1230);
  const TimeOfDay later = display.readClock();
  EXPECT_EQ(later.second, 1);
  EXPECT_EQ(later.hundredths, 23);
}

TEST_F(RealTime, AFixedFirstReadingRunsWithGameTimeToo) {
  display.wait(500);
  host.startClockAt(TimeOfDay{23, 59, 59, 90});
  const TimeOfDay first = display.readClock();
  EXPECT_EQ(first.hour, 23);
  EXPECT_EQ(first.hundredths, 90);
  display.wait(200);
  const TimeOfDay later = display.readClock();
  EXPECT_EQ(later.hour, 0);
  EXPECT_EQ(later.hundredths, 10);
}

TEST_F(RealTime, AQuitEndsTheWaitAndHoldingThePictureEndsAtAKey) {
  platform.at(1020, [](RealTimeHost& h) { h.quit(); });
  EXPECT_THROW(display.wait(1000), QuitRequest);
  EXPECT_DOUBLE_EQ(platform.clock, 1020);

  FakePlatform other;
  Display shown;
  RealTimeHost holder(shown, other);
  other.typeAt(1000, "early");  // pressed before the picture was there: counts not
  other.typeAt(1700, "k");
  holder.holdPicture(5000);
  EXPECT_DOUBLE_EQ(other.clock, 1700);
  FakePlatform idle;
  RealTimeHost held(shown, idle);
  held.holdPicture(300);
  EXPECT_DOUBLE_EQ(idle.clock, 1300) << "no key: the picture stays its time";
}

// Watching a recorded game: the keys come at the game times of the script, whatever the speed.
struct Watching : RealTime {
  // The game times at which keys were taken, polling as a waiting screen does.
  std::vector<std::pair<std::int64_t, std::string>> play(int keys) {
    std::vector<std::pair<std::int64_t, std::string>> taken;
    while (static_cast<int>(taken.size()) < keys) {
      const KeyText key = nextKey(/*idle=*/true, 10000);
      if (key.empty()) break;
      taken.emplace_back(host.gameTime(), key.bytes());
    }
    return taken;
  }
  TextLines script{"clock 21:00:00.00\nwait 300\npress 1\nwait 200\ntype ab\n"};
  const std::vector<std::pair<std::int64_t, std::string>> expected{{300, "1"}, {500, "a"}, {500, "b"}};
};

TEST_F(Watching, KeysComeAtTheirGameTimesAndTheClockLineHolds) {
  host.watch(script);
  EXPECT_EQ(display.readClock().hour, 21);
  const double start = platform.clock;
  EXPECT_EQ(play(3), expected);
  EXPECT_NEAR(platform.clock - start, 500, 11) << "in real time";
  // The script has ended: the player's keys reach the game again.
  platform.typeAt(platform.clock + 50, "q");
  EXPECT_EQ(nextKey(true), KeyText("q"));
  ASSERT_FALSE(platform.replays.empty());
  EXPECT_TRUE(platform.replays.back().ended);
  EXPECT_FALSE(platform.replays.back().watching);
}

TEST_F(Watching, FasterSlowerAndPausedTheKeysStayWhereTheyWere) {
  host.watch(script);
  platform.typeAt(platform.clock, "+");
  platform.typeAt(platform.clock, "+");         // 4x
  platform.typeAt(platform.clock + 50, " ");    // pause at 200 ms of game time ...
  platform.typeAt(platform.clock + 2050, " ");  // ... for two seconds
  platform.typeAt(platform.clock + 2050, "x");  // the player's keys never reach the game
  const double start = platform.clock;
  EXPECT_EQ(play(3), expected);
  EXPECT_NEAR(platform.clock - start, 2000 + 500.0 / 4, 11);
  EXPECT_EQ(platform.replays[2].speed, 4);
  EXPECT_TRUE(platform.replays[3].paused);
  EXPECT_FALSE(platform.replays[4].paused);
}

TEST_F(Watching, TheSpeedKeepsWithinItsBoundsAndEscStopsWatching) {
  host.watch(script);
  for (int i = 0; i < 8; ++i) platform.typeAt(platform.clock, "+");
  for (int i = 0; i < 12; ++i) platform.typeAt(platform.clock, "-");
  platform.at(platform.clock + 1, [](RealTimeHost& h) { h.keyPressed(HostKey::escape, {}, false, 0); });
  platform.typeAt(platform.clock + 100, "z");
  EXPECT_EQ(nextKey(true), KeyText("z")) << "after Esc the player plays on, the script's keys no more";
  double fastest = 0, slowest = 100;
  for (const ReplayState& s : platform.replays) {
    if (s.watching) fastest = std::max(fastest, s.speed), slowest = std::min(slowest, s.speed);
  }
  EXPECT_EQ(fastest, RealTimeHost::kFastestReplay);
  EXPECT_EQ(slowest, RealTimeHost::kSlowestReplay);
  EXPECT_TRUE(platform.replays.back().ended);
  EXPECT_EQ(host.gameTime() < 300, true) << "stopped before the script's first key";
}

}  // namespace
}  // namespace karpo
