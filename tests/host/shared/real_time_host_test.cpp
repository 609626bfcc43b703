// The real-time host on a fake platform: a clock that moves only when the host waits, and events
// that come at given moments. No window, no browser: the pace, keys that come during a sleep, the
// present gate, the cursor's marks, a hidden window and a stall, each decided by the one host the
// window and the page both stand on.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/pacing.h"
#include "display/composer.h"
#include "host/shared/key_repeat.h"
#include "host/shared/player_input.h"
#include "host/shared/player_words.h"
#include "host/shared/real_time_host.h"

namespace karpo {
namespace {

class FakePlatform : public RealTimePlatform {
 public:
  // Something that happens at a moment of the fake clock.
  void at(double ms, PlatformEvent event) { events_.push_back({ms, std::move(event), {}}); }
  void at(double ms, std::function<void()> change) { events_.push_back({ms, {}, std::move(change)}); }
  void typeAt(double ms, const std::string& text) { at(ms, PlatformEvent::typed(text, ms)); }
  // A key pressed: the window's own commands stay here, as a platform keeps them.
  void pressAt(double ms, HostKey key) {
    at(ms, [this, ms, key] {
      const KeyPress press = mapHostKey(key, {}, false);
      if (press.command != ViewCommand::none) commands.push_back(press.command);
      if (press.key) taken_.push_back(PlatformEvent::pressed(*press.key, ms));
    });
  }
  // A key pressed, a pad's change: through the player's input, as the window's come.
  void keyAt(double ms, HostKey key, bool repeat) {
    at(ms, [this, ms, key, repeat] {
      PlayerInput::Out out;
      input.pressed(key, {}, repeat, false, ms, out);
      take(out);
    });
  }
  void padAt(double ms, PadState state) {
    at(ms, [this, ms, state] {
      PlayerInput::Out out;
      input.padChanged(0, state, ms, out);
      take(out);
    });
  }
  void hideBetween(double from, double to) {
    at(from, [this] { hidden_ = true; });
    at(to, [this] { hidden_ = false; });
  }

  double now() override { return clock; }
  std::vector<PlatformEvent> takeEvents() override {
    while (!events_.empty() && events_.front().ms <= clock) {
      Event event = std::move(events_.front());
      events_.pop_front();
      if (event.change) {
        event.change();
      } else {
        taken_.push_back(std::move(event.event));
      }
    }
    PlayerInput::Out out;
    input.repeatsDue(clock, out);
    take(out);
    return std::exchange(taken_, {});
  }
  void waitForEvent(std::optional<double> untilMs) override {
    ++waits;
    double wake = untilMs.value_or(events_.empty() ? -1 : events_.front().ms);
    if (!events_.empty()) wake = std::min(wake, events_.front().ms);
    if (const std::optional<double> repeat = input.nextRepeat())
      wake = wake < 0 ? *repeat : std::min(wake, *repeat);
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
  void showReplay(const ReplayState& state) override {
    replays.push_back(state);
    said.push_back(state.ended ? "replay over" : "replay");
  }
  void showNotice(const std::string& words) override {
    notices.push_back(words);
    said.push_back(words);
  }

  double clock = 1000;
  int waits = 0;
  int sleepsForEver = 0;
  int wholes = 0;
  std::vector<double> presentTimes;
  std::vector<PictureRect> lastChanged;
  std::vector<std::uint32_t> shown;
  std::vector<ViewCommand> commands;
  std::vector<ReplayState> replays;
  std::vector<std::string> notices;
  std::vector<std::string> said;  // the replay's states and the notices, in the order said
  PlayerInput input;

 private:
  void take(PlayerInput::Out& out) {
    for (PlatformEvent& event : out.events) taken_.push_back(std::move(event));
    commands.insert(commands.end(), out.commands.begin(), out.commands.end());
  }
  struct Event {
    double ms;
    PlatformEvent event;
    std::function<void()> change;  // set: a change of the platform's own instead of an event
  };
  std::deque<Event> events_;  // in the order of their moments
  std::vector<PlatformEvent> taken_;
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
  EXPECT_EQ(platform.commands[0], ViewCommand::toggleAspect);
  EXPECT_TRUE(display.pollKey().empty());
}

// A direction held on the pad walks as far as the cursor key held as long: the same keys at the
// same game times, on a waiting screen that sleeps and on one that keeps polling. The platform's
// input repeats the pad's direction and wakes its wait for it, as the window's does.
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
      fake.padAt(kPressed, down);
      fake.padAt(kReleased, PadState{});
    } else {
      // The X server's repeat of a held key: the press, then repeats after the delay.
      fake.keyAt(kPressed, HostKey::down, false);
      for (double at = kPressed + kKeyRepeatDelayMs; at < kReleased; at += kKeyRepeatIntervalMs)
        fake.keyAt(at, HostKey::down, true);
    }
    fake.typeAt(3000, "q");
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
  platform.at(1020, PlatformEvent::of(PlatformEvent::Kind::quit));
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

// The title's hold as the game runs it: a poll, then 10 ms idle, until its time is up or a key came.
bool holdTitle(Display& display, int holdMs) {
  for (int held = 0; held < holdMs; held += 10) {
    if (display.keyArrived()) return true;
    display.idleUntilKey(10, holdMs - held - 10);
  }
  return false;
}

TEST_F(RealTime, AScreenHeldForAWhileSleepsUntilItsEndOrAKeyAndCatchesUp) {
  display.wait(10);
  const double start = platform.clock;
  int waits = platform.waits;
  EXPECT_FALSE(holdTitle(display, 3000));
  EXPECT_EQ(platform.waits - waits, 1) << "one sleep for the whole hold, no polls on the way";
  EXPECT_DOUBLE_EQ(platform.clock, start + 3000) << "it ends on time";
  EXPECT_EQ(host.gameTime(), 10 + 3000);

  // A key ends it at the game time it came.
  platform.typeAt(platform.clock + 1700, "k");
  waits = platform.waits;
  EXPECT_TRUE(holdTitle(display, 3000));
  EXPECT_EQ(platform.waits - waits, 1);
  EXPECT_GE(host.gameTime(), 3010 + 1700);
  EXPECT_LE(host.gameTime(), 3010 + 1710);
  EXPECT_EQ(display.pollKey(), KeyText("k"));
}

TEST(RealTimeWakeUps, APassWakesOnceWhenItsPictureIsDueAtItsStart) {
  // Walking's passes: 16 ms each, a change at every other one, a refresh (20 ms) no longer than two
  // passes. Each pass wakes the host once, for its deadline; the present goes out at the pass's
  // start, with no wake-up of its own.
  FakePlatform platform;
  Display display;
  RealTimeHost host(display, platform, 50);
  display.selectPages(0, 0);
  display.wait(16);
  display.wait(16);  // the first picture's refresh is over
  const int waits = platform.waits;
  const std::size_t presents = platform.presentTimes.size();
  for (int pass = 0; pass < 60; ++pass) {
    if (pass % 2 == 0) display.setPixel(pass, 30, 5);
    display.wait(16);
  }
  EXPECT_EQ(platform.waits - waits, 60);
  EXPECT_EQ(platform.presentTimes.size() - presents, 30u);
  EXPECT_EQ(host.wakeUps(), static_cast<std::uint64_t>(platform.waits));
}

TEST_F(RealTime, TypedCharactersNoNameCanHoldAreSaidInTheWordsBothHostsShow) {
  platform.typeAt(platform.clock,
                  "A\xC3\xAB"
                  "b");  // "Aë b": ë has no Shift-JIS form
  EXPECT_EQ(nextKey(false), KeyText("A"));
  EXPECT_EQ(nextKey(false), KeyText("b"));
  EXPECT_EQ(platform.notices, std::vector<std::string>{"\xC3\xAB cannot be typed in a name"});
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

// A game that ended before its time catches up with its own recording at once and unseen, then
// goes on in real time from the game time it reached; keys pressed meanwhile count not.
TEST_F(Watching, AResumedGameCatchesUpAtOnceUnseenThenGoesOnInRealTime) {
  bool caughtUp = false;
  platform.typeAt(platform.clock, "x");  // pressed while it catches up
  host.catchUp(script, [&] { caughtUp = true; });
  EXPECT_EQ(display.readClock().hour, 21);
  const double start = platform.clock;
  EXPECT_EQ(play(3), expected);
  EXPECT_DOUBLE_EQ(platform.clock, start) << "the recording took real time";
  EXPECT_TRUE(platform.presentTimes.empty()) << "the recording was shown";
  platform.typeAt(platform.clock + 50, "q");
  EXPECT_EQ(nextKey(true), KeyText("q"));
  EXPECT_TRUE(caughtUp);
  EXPECT_NEAR(static_cast<double>(host.gameTime()), 550, 11);
  EXPECT_NEAR(platform.clock - start, 50, 11) << "real time again";
  EXPECT_GE(platform.wholes, 1) << "the picture whole at the resume";
  EXPECT_TRUE(platform.replays.empty()) << "a resume said as a replay";
  EXPECT_EQ(platform.notices, std::vector<std::string>{resumedWords()});
}

// The game of a recording watched quit by the recording's own keys: the last picture shown stays,
// whatever the display holds now, given again whole when the platform asks, until a key comes.
TEST_F(Watching, ARecordingsOwnQuitLeavesItsLastPictureInViewUntilAKey) {
  host.watch(script);
  EXPECT_EQ(play(3), expected);
  EXPECT_TRUE(host.endedByRecording());
  host.presentNow();
  const std::vector<std::uint32_t> last = platform.shown;
  const std::size_t presents = platform.presentTimes.size();
  display.clearScreen(ClearMode::all);
  display.printText("over", LineEnd::yes);
  const double start = platform.clock;
  platform.at(start + 300, PlatformEvent::of(PlatformEvent::Kind::redrawWhole));
  platform.typeAt(start + 1000, "k");
  host.holdLastPicture();
  EXPECT_DOUBLE_EQ(platform.clock, start + 1000);
  EXPECT_EQ(platform.presentTimes.size(), presents + 1) << "only the redraw asked for";
  EXPECT_TRUE(platform.shown == last) << "another picture than the last";
  ASSERT_FALSE(platform.replays.empty());
  EXPECT_TRUE(platform.replays.back().quit);
  EXPECT_EQ(replayWords(platform.replays.back()), replayQuitWords());
  EXPECT_TRUE(platform.notices.empty()) << "a game never played on said to be unsaved";
}

TEST(ReplayWords, SayHowTheReplayStands) {
  struct Case {
    ReplayState state;
    const char* words;
  };
  // clang-format off
  const Case cases[] = {
      {{true, false, 1, false}, "replay 1x (Space pause, + - speed, Esc stop)"},
      {{true, true, 4, false}, "replay 4x, paused (Space pause, + - speed, Esc stop)"},
      {{true, false, 0.25, false}, "replay 1/4x (Space pause, + - speed, Esc stop)"},
      {{false, false, 1, true, true}, "replay over: playing on"},
      {{false, false, 1, true, false}, "replay over: playing on, not saved"},
      {{false, false, 1, true, false, true}, "replay over: the recorded game quit here"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(replayWords(c.state), c.words);
}

TEST_F(Watching, ARecordingThatCannotBeReadOnIsSaidAndThePlayerPlaysOn) {
  TextLines broken{"wait 100\npress nonsense\n"};
  host.watch(broken);
  platform.typeAt(platform.clock + 300, "q");
  EXPECT_EQ(nextKey(true), KeyText("q"));
  ASSERT_EQ(platform.notices.size(), 1u);
  EXPECT_EQ(platform.notices[0].rfind("the recording cannot be watched on: ", 0), 0u) << platform.notices[0];
  EXPECT_TRUE(platform.replays.back().ended);
}

// A recording that cannot be read on ends the replay; the failure is the last thing said of it, so
// the page's status line keeps it.
TEST_F(Watching, AFailureIsSaidAfterTheReplaysEnd) {
  TextLines broken{"wait 300\npress 1\njump\n"};
  host.watch(broken);
  platform.typeAt(platform.clock + 1000, "q");
  play(2);
  ASSERT_GE(platform.said.size(), 2u);
  EXPECT_EQ(platform.said.back(), "the recording cannot be watched on: line 3: unknown command 'jump'");
  EXPECT_EQ(platform.said[platform.said.size() - 2], "replay over");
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
  platform.pressAt(platform.clock + 1, HostKey::escape);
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
