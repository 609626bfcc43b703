// The window host: the game's display shown in an SDL window, its keyboard, its pace in real time,
// and (--record) the key script of the game played.
//
//   Display display;
//   std::string error;
//   auto host = SdlHost::open(display, options, error);  // attaches itself to the display
//   ... display.pollKey(), display.wait(ms) as the game does ...
//
// Keys arrive from SDL's events whenever they are read (in every wait and every poll) and are
// held by the host; a poll that finds the display's queue empty receives all of them at once. A
// poll at a game time at which an earlier poll already found nothing receives nothing new: keys
// then wait for the next game time, which is what lets a recorded script replay exactly.
//
// The picture is presented when what the display shows has changed, at most once per refresh of
// the screen, as soon as the refresh allows: inside the waits and at the polls.
#pragma once

#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "display/display.h"
#include "host/common/key_script_writer.h"
#include "host/common/options.h"
#include "host/common/window_pacing.h"
#include "host/window/sdl_screen.h"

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
  TimeOfDay timeOfDay() override;
  void keyTaken(const KeyText& key) override;

  // --record FILE: from now on the keys the game takes go into FILE as a key script.
  bool recordTo(const std::string& path, std::string& error);
  // Keeps the picture in view, presenting it when needed, until a key is pressed, the window is
  // closed or this much real time has passed. Used after a records failure, once the game is over.
  void holdPicture(int milliseconds);

  // KARPO_TIMING=1: at the first present, say on stderr how the time from start went (opening the
  // window, the game's own work up to its first wait, composing and presenting the first frame).
  void timeFirstFrame(double startMs, double gameStartMs);

  std::int64_t gameTime() const { return pace_.gameTime(); }
  // How many pictures have been presented, and the shortest time between two.
  std::uint64_t presents() const { return presents_; }
  double presentInterval() const { return gate_.interval(); }
  SdlScreen& screen() { return *screen_; }

 private:
  SdlHost(Display& display, std::unique_ptr<SdlScreen> screen);

  // One SDL event: keys to the held queue, window commands, the close button.
  void handle(const SDL_Event& event);
  void drainEvents();
  // Presents if the picture changed (or needs drawing again) and the refresh slot is open.
  void presentIfDue(double nowMs);
  bool pictureStale() const { return redraw_ || display_.changes() != shownChanges_; }
  // At a poll: remembers it for the script and takes a picture that F12 asked for.
  void notePoll();
  void takePicture();

  Display& display_;
  std::unique_ptr<SdlScreen> screen_;
  GamePace pace_;
  PresentGate gate_;
  std::uint64_t shownChanges_ = 0;
  std::uint64_t presents_ = 0;
  bool redraw_ = true;
  std::deque<KeyText> held_;                  // keys read from SDL, not yet given to the display
  std::optional<std::int64_t> fruitlessPoll_;  // game time of a poll that received nothing
  int samePollTime_ = 0;                       // polls held back at that same game time
  static constexpr int kPatientPolls = 1000;
  bool pictureWanted_ = false;                 // F12 while recording: at the next poll

  std::optional<double> startMs_, gameStartMs_;  // for timeFirstFrame

  std::optional<TimeOfDay> clockStart_;  // what the clock read at game time 0

  std::ofstream recordFile_;
  std::unique_ptr<KeyScriptWriter> recorder_;
  std::string recordPath_;
  bool recordFailureTold_ = false;
};

// Real time for the host's pace: milliseconds of a steady clock.
double steadyMilliseconds();

// The local time of day now, with hundredths.
TimeOfDay localTimeOfDay();

}  // namespace karpo
