// The window host: the game's display shown in an SDL window, its keyboard, its pace in real time.
//
//   Display display;
//   std::string error;
//   auto host = SdlHost::open(display, options, error);  // attaches itself to the display
//   ... display.pollKey(), display.wait(ms) as the game does ...
//
// Keys arrive from SDL's events whenever they are read (in every wait and every poll) and are
// handed to the game by the KeyHandOver rule, which lets a recorded script replay exactly.
//
// The picture is presented when what the display shows has changed, at most once per refresh of
// the screen, as soon as the refresh allows: inside the waits and at the polls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/shared/key_hand_over.h"
#include "host/shared/key_mapping.h"
#include "host/desktop/options.h"
#include "host/shared/real_time.h"
#include "host/desktop/signals.h"
#include "host/shared/window_pacing.h"
#include "host/window/sdl_screen.h"
#include "host/window/settings.h"

namespace karpo {

class SdlHost : public DisplayHost {
 public:
  // Starts SDL's video, opens the window and attaches the host to the display. Nothing, with a
  // one-line reason in `error`, when there is no display to open a window on.
  static std::unique_ptr<SdlHost> open(Display& display, const WindowOptions& options,
                                       std::string& error);
  ~SdlHost() override;  // detaches from the display, closes the window, stops SDL
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void fetchKeys(Display& display) override;
  void letTimePass(Display& display, int milliseconds) override;
  // Sleeps in SDL's event wait, with no wake-up of its own, until an event comes (or a present is
  // due). Game time stays in step with real time: the polls after a long sleep run at once until it
  // has caught up, and a key that came in the sleep is handed over at the game time it came.
  void idleUntilKey(Display& display, int milliseconds) override;
  TimeOfDay timeOfDay() override;
  void keyTaken(const KeyText& key) override;

  // F12's pictures are taken at the next poll, where a recorded script can name the same moment,
  // and told to `saved` by name (while recording; otherwise they are taken at once).
  void takePicturesAtPolls(std::function<void(const std::string&)> saved);
  // F12 saves its pictures in this directory (empty: the current one).
  void savePicturesIn(std::filesystem::path dir) { picturesDir_ = std::move(dir); }
  // What the player changes in the window (full screen, the picture's shape, its scale) is
  // written to this file; `runScale` is the scale the window opened at.
  void rememberSettingsIn(SettingsFile* settings, int runScale);
  // Keeps the picture in view, presenting it when needed, until a key is pressed, the window is
  // closed or this much real time has passed. Used after a records failure, once the game is over.
  void holdPicture(int milliseconds);

  // KARPO_TIMING=1: at the first present, say on stderr how the time from start went (opening the
  // window, the game's own work up to its first wait, composing and presenting the first frame).
  void timeFirstFrame(double startMs, double gameStartMs);

  // The clock's first reading, instead of the local time of day (KARPO_CLOCK=HH:MM:SS.CC: a window
  // game whose chance is the same at every run, for tests).
  void startClockAt(const TimeOfDay& firstReading) { firstReading_ = firstReading; }

  std::int64_t gameTime() const { return pace_.gameTime(); }
  // How many pictures have been presented, and the shortest time between two.
  std::uint64_t presents() const { return presents_; }
  double presentInterval() const { return gate_.interval(); }
  // How many times the host has come back from waiting for SDL's events.
  std::uint64_t wakeUps() const { return wakeUps_; }
  SdlScreen& screen() { return *screen_; }

 private:
  SdlHost(Display& display, std::unique_ptr<SdlScreen> screen);

  // One SDL event: keys to the held queue, window commands, the close button.
  void handle(const SDL_Event& event);
  void handleWindowEvent(Uint8 what);
  void runCommand(WindowCommand command);
  void drainEvents();
  // Presents if the picture changed (or needs drawing again) and the refresh slot is open.
  void presentIfDue(double nowMs);
  bool pictureStale() const {
    return redraw_ || display_.changedTiles().any() || cursorNow() != shownCursor_;
  }
  // The typed line's cursor as it stands at this game time.
  TextCursorMark cursorNow() const;
  // At a poll: takes a picture that F12 asked for.
  void notePoll();
  void takePicture();
  // The window's title tells for a while where the picture went.
  void showNotice(const std::string& text, double nowMs);
  void endNoticeIfDue(double nowMs);
  // After a change in the window: the settings file takes the changed setting.
  void settingChanged(void (*change)(WindowSettings&, const SdlScreen&));
  void sizeChanged();

  Display& display_;
  std::unique_ptr<SdlScreen> screen_;
  GamePace pace_;
  PresentGate gate_;
  TextCursorMark shownCursor_;  // the cursor as the kept frame has it
  std::uint64_t presents_ = 0;
  std::uint64_t wakeUps_ = 0;
  std::optional<double> sleptUntil_;  // keys came in an idle sleep that ended at this real time
  bool redraw_ = true;
  KeyHandOver keys_;     // keys read from SDL, not yet given to the display
  std::function<void(const std::string&)> pictureSaved_;  // set: F12 waits for a poll
  bool pictureWanted_ = false;                            // F12 while recording: at the next poll

  std::optional<double> startMs_, gameStartMs_;  // for timeFirstFrame
  // KARPO_TIMING=1 also follows each key taken to the present after it, said when the host ends.
  std::optional<double> keyTakenMs_;
  std::vector<double> keyLatencies_;
  std::optional<double> firstKeyMs_;
  double lastKeyMs_ = 0;
  std::uint64_t presentsAtFirstKey_ = 0, presentsAtLastKey_ = 0;
  void sayKeyTimes() const;

  std::optional<TimeOfDay> clockStart_;  // what the clock read at game time 0
  std::optional<TimeOfDay> firstReading_;

  // SDL turns SIGTERM and SIGINT into SDL_QUIT; a hang-up and SIGQUIT quit in order the same way.
  QuitSignals hangUps_{SIGHUP, SIGQUIT};

  std::filesystem::path picturesDir_;
  std::optional<double> noticeEndsMs_;  // when the title's notice gives way to the plain title

  SettingsFile* settings_ = nullptr;
  int runScale_ = 0;
  bool leavingFullscreen_ = false;  // the window is on its way back from full screen
};

}  // namespace karpo
