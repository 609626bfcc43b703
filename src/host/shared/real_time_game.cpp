// One game in real time, see real_time_game.h.
#include "host/shared/real_time_game.h"

#include <cstdint>
#include <span>
#include <utility>

#include "records/records_error.h"

namespace karpo {

namespace {

// Settles which records a game plays against, wires the session to its host, with a recorder
// between them if wanted, and runs it. copyFor prefers the records a recording carries and
// otherwise copies the player's; it makes no copy without a recording or when playing against the
// records themselves. start comes before run, which hands over the recording's lines only once a
// host is set.
std::optional<RecordsCopy> copyFor(RecordsStorage& records, const std::optional<std::string>& recording,
                                   RealTimeGame::Watched watched) {
  if (!recording) return std::nullopt;
  std::optional<std::string> carried;
  firstBadLine(*recording, &carried);
  if (carried) {
    if (watched == RealTimeGame::Watched::againstItself) return std::nullopt;
    return RecordsCopy(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(carried->data()),
                                                     carried->size()));
  }
  if (watched == RealTimeGame::Watched::againstItself) return std::nullopt;
  return RecordsCopy(records);
}

}  // namespace

std::optional<std::string> recordsLineOf(RecordsStorage& records) { return records.fileBytes(); }

RecordsStorage& RealTimeGame::playedAgainst() {
  if (resumed_) return *switched_;
  return copy_ ? static_cast<RecordsStorage&>(*copy_) : records_;
}

// Members are built in the order the class declares them, and that order matters: switched_ points
// into copy_, and session_ takes its records from both. The recording is moved into lines_ last,
// after its other readers.
RealTimeGame::RealTimeGame(RecordsStorage& records, std::optional<std::string> recording, Watched watched)
    : copy_(copyFor(records, recording, watched)),
      records_(records),
      resumed_(watched == Watched::resumed && recording.has_value()),
      switched_(resumed_ ? std::optional<Switched>(std::in_place, *copy_) : std::nullopt),
      session_(playedAgainst()) {
  if (resumed_) firstBadLine(*recording, &carried_);
  if (recording) lines_.emplace(std::move(*recording));
}

void RealTimeGame::Switched::switchTo(RecordsStorage& to) {
  // Changes records without the game noticing: if it holds them open, the old ones are closed and
  // the new ones opened, and open_ stays true.
  if (open_) to_->close();
  to_ = &to;
  if (open_) to_->open();
}

void RealTimeGame::start(RealTimeHost& host, DisplayHost& inner, ScriptSink* recordInto,
                         const std::string& recordName, std::optional<TimeOfDay> clockAtZero) {
  inner_ = &inner;
  if (clockAtZero) host.clockAtGameStart(*clockAtZero);
  DisplayHost* talksTo = &inner;
  if (recordInto != nullptr) {
    recorder_.emplace(inner, *recordInto, recordName);
    // Records that cannot be read give no records line: the game itself meets the failure.
    try {
      // A resumed game records the line it began with, because its keys replay from that state and
      // not from the player's present records.
      recorder_->recordsAtStart(resumed_ && carried_ ? carried_ : recordsLineOf(*session_.game().records));
    } catch (const RecordsError&) {
    }
    talksTo = &*recorder_;
  }
  session_.attach(talksTo);
  host_ = &host;
}

GameEnd RealTimeGame::run() {
  if (lines_ && host_ != nullptr) {
    // A recording's clock is its own: its clock line, or the headless runner's when it has none.
    host_->clockAtGameStart(kScriptClockWithoutClockLine);
    if (resumed_) {
      // The callback switches before it drops the copy, since switched_ still points at the copy
      // and may have to close it.
      host_->catchUp(*lines_, [this] {
        switched_->switchTo(records_);
        copy_.reset();
      });
    } else {
      host_->watch(*lines_, !againstCopy());
    }
  }
  GameEnd end = session_.run();
  if (inner_ != nullptr) session_.attach(inner_);
  return end;
}

}  // namespace karpo
