// The game played against a real clock, whatever shows it: the one piece of code that decides, for
// the window and the page alike, how game time keeps up with real time, when a picture is
// presented, when the keys that came reach the game, how the typed line's cursor blinks, how a
// screen that only waits for a key sleeps, what the clock reads and that a hidden window or page
// stops game time.
//
// A platform gives it only what a platform has: the time now, the events since it last asked, a
// wait for the next event (until a moment, or for ever), a place to show a frame and whether it is
// hidden. The window (SDL) and the page (emscripten) are such platforms; so is the tests' fake one.
//
//   MyPlatform platform;                      // a RealTimePlatform
//   RealTimeHost host(display, platform);     // attaches itself to the display
//   ... the game runs: display.pollKey(), display.wait(ms) ...
//
// Pace: game time only moves through the game's pauses. The game may run until real time reaches
// start + game time; a pass that came late is made up by the next being shorter, and only a stall
// longer than GamePace::kMaxLagMs (the process stopped, the machine asleep) is forgiven.
//
// Keys: handed over by the KeyHandOver rule (key_hand_over.h), so that a recorded game replays
// exactly. A key that came while a screen that only waits for a key slept is held until game time
// has caught up the polls slept through to the moment it came, and is taken at that game time; any
// other key is taken at the next poll.
//
// Pictures: presented when what the display shows has changed (its changed tiles, a cursor that
// blinked or moved, a redraw the platform asked for), at most once a refresh.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/composer.h"
#include "display/display.h"
#include "host/shared/key_hand_over.h"
#include "host/shared/key_mapping.h"
#include "host/shared/real_time_pace.h"
#include "host/shared/scripted_keys.h"

namespace karpo {

class RealTimeHost;

// A recorded game being watched: how it stands.
struct ReplayState {
  bool watching = false;  // the recording's keys play; the player's only steer the replay
  bool paused = false;
  double speed = 1;    // game time against real time, 1/4 to 16
  bool ended = false;  // the recording has ended (or was stopped): the player plays on
  bool kept = false;   // the game plays against the player's own records (not a copy): it is saved
  bool quit = false;   // the recorded game quit by its own keys: nothing plays on
  bool operator==(const ReplayState&) const = default;
};

// Something that happened on a platform, handed to the real-time host as it came. A key press the
// platform has already mapped (mapHostKey): its own commands (full screen, F12) it keeps, and only
// the game's key comes here.
struct PlatformEvent {
  enum class Kind {
    key,          // `key`, pressed at `arrivedMs`
    text,         // `text` typed (UTF-8, one key per character) at `arrivedMs`
    quit,         // the close button, a signal: the game quits in order
    redrawWhole,  // the whole picture again at the next present (a resize, lost render targets)
    refreshRate,  // the screen now refreshes `refreshRate` times a second (0: unknown)
  };
  Kind kind = Kind::key;
  KeyText key;
  std::string text;
  double arrivedMs = 0;
  int refreshRate = 0;

  static PlatformEvent pressed(KeyText key, double arrivedMs) {
    return {Kind::key, std::move(key), {}, arrivedMs, 0};
  }
  static PlatformEvent typed(std::string text, double arrivedMs) {
    return {Kind::text, {}, std::move(text), arrivedMs, 0};
  }
  static PlatformEvent of(Kind kind) { return {kind, {}, {}, 0, 0}; }
};

// What a platform gives the real-time host: what a platform has, and a place to show what the host
// says. The platform's own business (the window's title notices, its pictures) stays its own.
class RealTimePlatform {
 public:
  virtual ~RealTimePlatform() = default;

  // Milliseconds of a steady clock.
  virtual double now() = 0;
  // Every event that came since the last call, in order, without waiting.
  virtual std::vector<PlatformEvent> takeEvents() = 0;
  // Sleeps until an event may have come or the steady clock reaches `untilMs` (none: no limit).
  // Coming back early is no harm.
  virtual void waitForEvent(std::optional<double> untilMs) = 0;
  // Shows the kept 640 x 400 frame (0xAARRGGBB rows): only the rectangles `changed`, or, with
  // `whole`, all of it.
  virtual void present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) = 0;
  // The local time of day now.
  virtual TimeOfDay localTime() = 0;
  // The window is minimized, the page in a background tab: game time stands still until it is not.
  virtual bool hidden() = 0;

  // What the host says to the player, in the words of player_words.h: how a recording watched
  // stands (shown for as long as it stands so), and a passing notice (typed characters refused, a
  // recording that cannot be watched on).
  virtual void showReplay(const ReplayState& state) = 0;
  virtual void showNotice(const std::string& words) = 0;
  // A snapshot line of a recording watched has come: a picture of this moment may be taken.
  virtual void replaySnapshot(const std::string& /*name*/) {}
};

class RealTimeHost : public DisplayHost, private ScriptedKeys::Host {
 public:
  static constexpr double kSlowestReplay = 0.25;
  static constexpr double kFastestReplay = 16;

  // `refreshRate`: presents a second at most (0 or less: 60).
  RealTimeHost(Display& display, RealTimePlatform& platform, int refreshRate = 60);
  ~RealTimeHost() override;  // detaches from the display
  RealTimeHost(const RealTimeHost&) = delete;
  RealTimeHost& operator=(const RealTimeHost&) = delete;

  // ---- the display's host
  void fetchKeys(Display& display) override;
  void letTimePass(Display& display, int milliseconds) override;
  // Sleeps until an event comes (or the screen's time is up), with no wake-up of its own, while
  // nothing on the screen can change; game time comes out as if the polls had run all along.
  void idleUntilKey(Display& display, int milliseconds, std::optional<int> endsAfterMs) override;
  TimeOfDay timeOfDay() override;

  // ---- watching a recorded game
  // From now on the game takes the keys of this key script (its clock line included), each at the
  // poll and game time the headless runner would take it, in real time: Space pauses and goes on,
  // "+" and "-" double and halve the speed, Esc stops watching. The player's other keys never reach
  // the game while it plays; once the script has ended (or was stopped) the player plays on.
  // `kept`: the game plays against the player's own records, so what is played on is saved.
  void watch(ScriptLines& lines, bool kept = false);
  const ReplayState& replay() const { return replay_; }
  // A game that ended before its time (a closed window, a signal, a tab gone) goes on where it was:
  // the keys of its own recording are taken at the polls the headless runner takes them, with no
  // wait and nothing shown, up to the script's end; then `caughtUp` is called, the picture comes
  // whole and the game goes on in real time. The player's keys meanwhile count not.
  void catchUp(ScriptLines& lines, std::function<void()> caughtUp);
  bool catchingUp() const { return catchingUp_; }
  // The platform asked the game to quit (the close button, a signal): it did not end by its own keys.
  bool quitAsked() const { return quits_ > 0; }

  // ---- for the host around it
  // The clock's first reading, instead of the local time of day (a game whose chance is the same
  // at every run). The clock runs with game time from there.
  void startClockAt(const TimeOfDay& firstReading) { firstReading_ = firstReading; }
  // The clock as the headless runner's --clock sets it: what it reads at game time 0.
  void clockAtGameStart(const TimeOfDay& atZero) { clockStart_ = atZero; }
  // Presents what changed, whatever the present gate says: before a wait for something other than
  // time.
  void presentNow();
  // Keeps the picture in view, presenting it when needed, until a key comes, a quit is asked for or
  // this much real time has passed. Keys that came before are dropped. After the game is over.
  void holdPicture(int milliseconds);
  // A recording is watched, or has ended and the game has not polled for a key since: what ended
  // the game was the recording's own keys.
  bool endedByRecording() const { return replay_.watching || (replay_.ended && !polledAfterReplay_); }
  // A watched recording's game quit by its own keys: the replay is said to be over, its last picture
  // (shown at the recording's end) left as it is.
  void replayQuit();
  // The same, and the last picture it showed stays in view, with
  // the replay said to be over, until the viewer presses a key or closes the window.
  void holdLastPicture();
  // Every key that came so far, in order, whatever its moment: for a host that hands keys over by
  // rules of its own (the page's stepped play).
  std::vector<KeyText> takeAllKeys();

  std::int64_t gameTime() const { return pace_.gameTime(); }
  const Display& display() const { return display_; }
  // The typed line's cursor as it stands at this game time.
  TextCursorMark cursor() const;
  // Lets game time pass with no waiting at all (the page's stepped play runs in virtual time).
  void advanceWithoutWaiting(int milliseconds) { pace_.advance(milliseconds); }
  // How many pictures have been presented.
  std::uint64_t presents() const { return presents_; }
  // How many times the host has come back from waiting for the platform's events.
  std::uint64_t wakeUps() const { return wakeUps_; }

 private:
  // How a wait ends.
  enum class Until {
    deadline,  // when real time reaches the game time's deadline
    idle,      // the same, sleeping meanwhile until an event unless a key is on its way to the game
    held,      // at `heldUntilMs`, a key or a quit
  };
  // The one wait of the host: presents what changes, takes the events that come, and stands still
  // (no game time) while the platform is hidden or a replay is paused.
  // `endsAfterMs`: an idle screen's time is up that much game time after the deadline.
  void wait(Until until, double heldUntilMs = 0, std::optional<int> endsAfterMs = std::nullopt);
  // Waits for an event until `untilMs` at the latest, and takes what came.
  void waitAndTake(std::optional<double> untilMs);
  void takeEvents();
  void take(PlatformEvent& event);
  bool pictureStale() const;
  void presentIfDue(double nowMs);
  void present(double nowMs);
  // The moment from which a key that came at `arrivedMs` is due.
  double dueAt(double arrivedMs) const;
  // A key of the player's while a recording plays: it steers the replay.
  void steerReplay(const KeyText& key);
  void changeReplay(ReplayState state);
  // The replay is over: watched to its end, failed, or stopped by the player.
  void stopWatching();
  // The recording of a game caught up with has ended (or failed): real time from here.
  void caughtUp();
  void clockLine(const TimeOfDay& clock) override { clockStart_ = clock; }
  void snapshotLine(const std::string& name) override { platform_.replaySnapshot(name); }

  Display& display_;
  RealTimePlatform& platform_;
  GamePace pace_;
  PresentGate gate_;
  KeyHandOver keys_;
  std::vector<std::uint32_t> frame_;  // the kept picture, brought up to date tile by tile
  bool composed_ = false;             // frame_ holds a picture
  bool redraw_ = true;                // the next present gives the whole picture
  TextCursorMark shownCursor_;        // the cursor as the kept frame has it
  std::uint64_t presents_ = 0;
  std::uint64_t wakeUps_ = 0;
  std::uint64_t quits_ = 0;
  bool sleeping_ = false;  // in an idle sleep: the keys that come are due at the game time they came
  std::optional<ScriptedKeys> scripted_;  // the keys of the recording watched
  ReplayState replay_;
  bool catchingUp_ = false;
  bool polledAfterReplay_ = false;
  bool tellNotSaved_ = false;  // at the first poll after the replay: the game is not saved
  std::function<void()> caughtUp_;
  std::optional<TimeOfDay> firstReading_;
  std::optional<TimeOfDay> clockStart_;  // what the clock read at game time 0
};

}  // namespace karpo
