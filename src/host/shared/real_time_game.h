// One game in real time as the window and the page start it: the records it plays against (a copy
// when a recording is watched), the recorder around the host, the clock, the recording's keys, the
// run.
//
//   RealTimeGame game(records, std::move(recording));  // recording: checked whole (firstBadLine)
//   MyPlatform platform(game.session().display());    // a platform of RealTimeHost
//   game.start(platform.realTime(), platform.realTime(), &keys, "the recording", clock);
//   ... the host's own wiring, which may see game.recorder() ...
//   GameEnd end = game.run();
#pragma once

#include <optional>
#include <string>

#include "host/shared/real_time_host.h"
#include "host/shared/recording_host.h"
#include "host/shared/scripted_keys.h"
#include "records/records_copy.h"
#include "shell/session.h"

namespace karpo {

class RealTimeGame {
 public:
  // What a watched recording plays against besides its own records line.
  enum class Watched {
    againstCopy,    // a copy of `records` (nothing is ever written to them)
    againstItself,  // `records` themselves (--records: the player asked for the game to be kept)
    // A game of the player's that ended before its time (its window closed, a signal, its tab
    // gone), played again unseen up to where it was, against a copy of the records its recording
    // began with, then on in real time against `records`: only what the game saves from then on
    // reaches them. Its saves write a slot's whole totals, so the first one after the resume
    // writes over what the quit that ended the game wrote with the same totals or larger ones,
    // never adding them twice.
    resumed
  };

  // `records`: the player's. `recording`: a key script to watch, every line of it understood
  // (firstBadLine), or nothing for a game of the player's. A recording with a records line plays
  // against a copy of those records (unless `againstItself`: the host has made `records` hold them);
  // one without, as `watched` says. A RecordsError when the records cannot be read for the copy.
  RealTimeGame(RecordsStorage& records, std::optional<std::string> recording,
               Watched watched = Watched::againstCopy);
  RealTimeGame(const RealTimeGame&) = delete;
  RealTimeGame& operator=(const RealTimeGame&) = delete;

  GameSession& session() { return session_; }
  // The game plays against a copy of the records: nothing of it is kept.
  bool againstCopy() const { return copy_.has_value(); }
  bool watching() const { return lines_.has_value() && !resumed_; }
  bool resumed() const { return resumed_; }

  // Wires the game to `host`: the game talks to `inner` (the host itself, or a host around it),
  // through a recorder into `recordInto` when given (`recordName` is what messages call it), which
  // writes the records the game begins with; `clockAtZero` is what the clock reads at game time 0
  // (nothing: the local time, or the recording's clock line).
  void start(RealTimeHost& host, DisplayHost& inner, ScriptSink* recordInto, const std::string& recordName,
             std::optional<TimeOfDay> clockAtZero = std::nullopt);
  // The recorder, while there is one.
  RecordingHost* recorder() { return recorder_ ? &*recorder_ : nullptr; }

  // Runs the game to its end, a recording's keys playing from the start; the game then talks to
  // `inner` again, no longer recorded.
  GameEnd run();

 private:
  // What the game's records are: the copy while a resumed game catches up, the player's after.
  class Switched : public RecordsStorage {
   public:
    explicit Switched(RecordsStorage& to) : to_(&to) {}
    void open() override {
      to_->open();
      open_ = true;
    }
    PlayerRecord readSlot(int n) override { return to_->readSlot(n); }
    void writeSlot(int n, const PlayerRecord& record) override { to_->writeSlot(n, record); }
    void close() override {
      open_ = false;
      to_->close();
    }
    std::optional<std::string> fileBytes() override { return to_->fileBytes(); }
    // From now on `to`, opened when the game holds its records open.
    void switchTo(RecordsStorage& to);

   private:
    RecordsStorage* to_;
    bool open_ = false;
  };

  RecordsStorage& playedAgainst();

  std::optional<RecordsCopy> copy_;
  RecordsStorage& records_;
  std::optional<std::string> carried_;  // a resumed game's records line, recorded again as it was
  bool resumed_ = false;
  std::optional<Switched> switched_;
  GameSession session_;
  std::optional<TextLines> lines_;
  std::optional<RecordingHost> recorder_;
  DisplayHost* inner_ = nullptr;
  RealTimeHost* host_ = nullptr;
};

// The records line's bytes for the records a game begins with: the file they would make, nothing
// when that is no file at all (no slot written).
std::optional<std::string> recordsLineOf(RecordsStorage& records);

}  // namespace karpo
