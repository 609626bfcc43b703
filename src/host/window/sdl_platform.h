// The window: the game's display shown in an SDL window, its keyboard, its pace in real time.
//
//   Display display;
//   std::string error;
//   auto window = SdlPlatform::open(display, options, error);  // attaches the game's host to the display
//   ... display.pollKey(), display.wait(ms) as the game does ...
//
// The window is a platform of the real-time host (host/shared/real_time_host.h), which decides the
// pace, when to present, when keys reach the game and the cursor's blink. The window gives it SDL's
// clock-free part: the events, a wait for the next one, the picture shown, whether it is minimized;
// and keeps what only a window has: full screen, the picture's shape and scaling, the remembered
// settings, F12's pictures, Shift+F12's moving pictures and the title's notices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/desktop/options.h"
#include "host/desktop/picture_file.h"
#include "host/desktop/signals.h"
#include "host/shared/key_mapping.h"
#include "host/shared/player_input.h"
#include "host/shared/real_time.h"
#include "host/shared/real_time_host.h"
#include "host/window/sdl_pads.h"
#include "host/window/sdl_screen.h"
#include "host/window/settings.h"
#include "host/window/signal_wake_up.h"
#include "host/window/test_pad.h"
#include "host/window/window_clip.h"
#include "host/window/x_connection_wait.h"

namespace karpo {

class SdlPlatform : public RealTimePlatform {
 public:
  // Starts SDL's video, opens the window and attaches the real-time host to the display. Nothing,
  // with a one-line reason in `error`, when there is no display to open a window on.
  static std::unique_ptr<SdlPlatform> open(Display& display, const WindowOptions& options,
                                           std::string& error);
  ~SdlPlatform() override;  // detaches from the display, closes the window, stops SDL
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  // What the game talks to (or a RecordingHost around it): the real-time host, with the window told
  // of the game's polls.
  DisplayHost& game() { return game_; }
  // The real-time host itself: a recording to watch, the clock.
  RealTimeHost& realTime() { return host_; }

  // F12's pictures are taken at the next poll, where a recorded script can name the same moment,
  // and told to `saved` by name (while recording; otherwise they are taken at once).
  void takePicturesAtPolls(std::function<void(const std::string&)> saved);
  // F12 saves its pictures in this directory (empty: the current one).
  void savePicturesIn(std::filesystem::path dir) { picturesDir_ = std::move(dir); }
  // What the player changes in the window (full screen, the picture's shape, its scale) is
  // written to this file.
  void rememberSettingsIn(SettingsFile* settings);
  // Keeps the picture in view until a key is pressed, the window is closed or this much real time
  // has passed. Used after a records failure, once the game is over.
  void holdPicture(int milliseconds);
  // A recording's game quit by its own keys: its last picture stays, the replay said to be over,
  // until a key is pressed or the window is closed.
  void holdLastPicture();

  // While a recording is watched, a picture is taken at each of its snapshot lines, named as the
  // line names it (KARPO_REPLAY_PICTURES=1: pictures at the same moments as the headless runner's
  // snapshots, for tests).
  void takePicturesAtSnapshotLines() { picturesAtSnapshotLines_ = true; }

  // KARPO_TIMING=1: at the first present, say on stderr how the time from start went (opening the
  // window, the game's own work up to its first wait, composing and presenting the first frame).
  void timeFirstFrame(double startMs, double gameStartMs);

  // The clock's first reading, instead of the local time of day (KARPO_CLOCK=HH:MM:SS.CC: a window
  // game whose chance is the same at every run, for tests).
  void startClockAt(const TimeOfDay& firstReading) { host_.startClockAt(firstReading); }
  // The keys and pad buttons the player chose (karpo.conf); the game's own until then.
  void setControls(const Controls& controls) { input_.setControls(controls); }

  std::int64_t gameTime() const { return host_.gameTime(); }
  std::uint64_t wakeUps() const { return host_.wakeUps(); }
  SdlScreen& screen() { return *screen_; }

  // ---- the real-time host's platform
  double now() override { return steadyMilliseconds(); }
  std::vector<PlatformEvent> takeEvents() override;
  void waitForEvent(std::optional<double> untilMs) override;
  void present(const std::uint32_t* frame, const std::vector<PictureRect>& changed, bool whole) override;
  TimeOfDay localTime() override { return localTimeOfDay(); }
  bool hidden() override;
  void showReplay(const ReplayState& state) override;
  void showNotice(const std::string& words) override;
  void replaySnapshot(const std::string& name) override;

 private:
  SdlPlatform(Display& display, std::unique_ptr<SdlScreen> screen);

  // The real-time host with the window told of each poll of the game's and each key it took.
  class Game : public DisplayHost {
   public:
    explicit Game(SdlPlatform& window) : window_(window) {}
    void fetchKeys(Display& display) override;
    void letTimePass(Display& display, int milliseconds) override;
    void idleUntilKey(Display& display, int milliseconds, std::optional<int> endsAfterMs) override;
    TimeOfDay timeOfDay() override { return window_.host_.timeOfDay(); }
    void keyTaken(const KeyText& key) override;

   private:
    SdlPlatform& window_;
  };

  // One SDL event: the game's keys, the window's changes and commands, the close button, as events
  // for the real-time host.
  void handle(const SDL_Event& event, std::vector<PlatformEvent>& events);
  void handleWindowEvent(Uint8 what, std::vector<PlatformEvent>& events);
  void command(ViewCommand command, std::vector<PlatformEvent>& events);
  // What the keyboard or a pad gave, as the player's controls make it: the game's keys for the
  // real-time host, the window's commands carried out, the slot a pad points at told.
  void take(PlayerInput::Out& out, std::vector<PlatformEvent>& events);
  // The keyboard is the game's own while a name is typed and while a recording is watched.
  bool keyboardAsIs() const { return host_.display().textCursorShown() || host_.replay().watching; }
  // The title tells which slot a pad's shoulders point at on the records screen.
  void padPointsAt(int slot);
  // The game polled its keys (a picture F12 asked for is taken here while recording), or took one.
  void polled();
  void keyTaken();
  // The title's notice has had its time: the plain title again.
  void endNoticeIfDue();
  void takePicture();
  // Shift+F12: a moving picture starts (its first frame whole), or the one recorded is saved.
  void toggleClip(std::vector<PlatformEvent>& events);
  void saveClip();
  // Says where a picture went (stderr and the title), or why it did not.
  void told(const std::optional<SavedPicture>& saved, const std::string& error);
  // The window's title tells this for a while.
  void titleNotice(const std::string& text);
  // The caption over the window's foot says this: for as long as `lasting` words stand where they
  // hide nothing of the picture, else for a while.
  void caption(const std::string& words, bool lasting);
  // The caption has had its time: the replay's lasting words again, or none.
  void endCaptionIfDue();
  // The plain title again: "karpo", how a replay stands, whether Caps Lock is on.
  void retitle();
  void noteCapsLock();
  // After a change in the window: the settings file takes the changed setting.
  void settingChanged(void (*change)(WindowSettings&, const SdlScreen&));
  void sizeChanged();
  void sayKeyTimes() const;

  std::unique_ptr<SdlScreen> screen_;
  RealTimeHost host_;
  Game game_{*this};
  XConnectionWait xWait_;                       // off X11: SDL's own wait
  static constexpr double kUpkeepReadMs = 250;  // SDL reads the connection at least this often
  double sdlReadMs_ = 0;                        // when SDL last read it after a sleep of ours
  std::optional<SDL_Event> woken_;              // the event that ended the last wait, not yet handled
  static constexpr double kPollingReadMs = 8;   // half a pass of the floor's loop
  double pumpedAtMs_ = -kPollingReadMs;         // when SDL last read the display's connection
  bool quitSent_ = false;                       // a hang-up's quit has gone to the real-time host
  std::function<void(const std::string&)> pictureSaved_;  // set: F12 waits for a poll
  bool pictureWanted_ = false;                            // F12 while recording: at the next poll

  std::optional<double> startMs_, gameStartMs_;  // for timeFirstFrame
  // KARPO_TIMING=1 also follows each key taken to the present after it, said when the host ends.
  std::optional<double> keyTakenMs_;
  std::vector<double> keyLatencies_;
  std::optional<double> firstKeyMs_;
  double lastKeyMs_ = 0;
  std::uint64_t presentsAtFirstKey_ = 0, presentsAtLastKey_ = 0;

  // SDL turns SIGTERM and SIGINT into SDL_QUIT; a hang-up and SIGQUIT quit in order the same way,
  // also while the window sleeps until a key.
  QuitSignals hangUps_{SIGHUP, SIGQUIT};
  std::unique_ptr<SignalWakeUp> wakeUp_;  // gone before SDL is
  PlayerInput input_;
  std::unique_ptr<SdlPads> pads_;     // gone before SDL is
  std::unique_ptr<TestPad> testPad_;  // KARPO_TEST_PAD only; gone before the pads are

  std::filesystem::path picturesDir_;
  std::optional<double> noticeEndsMs_;   // when the title's notice gives way to the plain title
  std::string replayTitle_;              // how a replay stands, for the title
  std::string replayCaption_;            // how a replay watched (or held at its end) stands, for the caption
  std::optional<double> captionEndsMs_;  // when the caption gives way
  bool capsLock_ = false;                // on: "g" and "q" come as "G" and "Q", which the game ignores
  bool picturesAtSnapshotLines_ = false;
  std::optional<WindowClip> clip_;  // Shift+F12's moving picture while it is recorded

  SettingsFile* settings_ = nullptr;
  WindowSize runSize_;              // the window's size as the run opened it, or as last remembered
  bool leavingFullscreen_ = false;  // the window is on its way back from full screen
};

}  // namespace karpo
