// The game against a real clock: pace, presenting, keys, the cursor, the idle sleep, the clock.
#include "host/shared/real_time_host.h"

#include <algorithm>

#include "core/pacing.h"
#include "host/shared/player_words.h"
#include "host/shared/time_of_day.h"

namespace karpo {

RealTimeHost::RealTimeHost(Display& display, RealTimePlatform& platform, int refreshRate)
    : display_(display), platform_(platform), pace_(platform.now()), gate_(refreshRate), frame_(kPagePixels) {
  display_.attachHost(this);
}

RealTimeHost::~RealTimeHost() { display_.attachHost(nullptr); }

// ---------------------------------------------------------------- events

void RealTimeHost::takeEvents() {
  for (PlatformEvent& event : platform_.takeEvents()) take(event);
}

void RealTimeHost::take(PlatformEvent& event) {
  // Keys pressed while a game catches up belong to no moment of it.
  if (catchingUp_ && (event.kind == PlatformEvent::Kind::key || event.kind == PlatformEvent::Kind::text))
    return;
  switch (event.kind) {
    case PlatformEvent::Kind::key:
      if (replay_.watching) {
        steerReplay(event.key);
      } else {
        keys_.hold(std::move(event.key), dueAt(event.arrivedMs));
      }
      return;
    case PlatformEvent::Kind::text: {
      std::string refused;
      for (KeyText& key : mapTypedText(event.text, &refused)) {
        if (replay_.watching) {
          steerReplay(key);
        } else {
          keys_.hold(std::move(key), dueAt(event.arrivedMs));
        }
      }
      if (!refused.empty() && !replay_.watching) platform_.showNotice(refusedTextWords(refused));
      return;
    }
    case PlatformEvent::Kind::quit:
      ++quits_;
      display_.requestQuit();
      return;
    case PlatformEvent::Kind::redrawWhole: redraw_ = true; return;
    case PlatformEvent::Kind::refreshRate: gate_.setRefreshRate(event.refreshRate); return;
  }
}

// A key that came while the game slept is due at the game time it came; any other at the next poll.
double RealTimeHost::dueAt(double arrivedMs) const { return sleeping_ ? arrivedMs : KeyHandOver::kAlwaysDue; }

std::vector<KeyText> RealTimeHost::takeAllKeys() {
  takeEvents();
  return keys_.takeAll();
}

// ---------------------------------------------------------------- the display's host

void RealTimeHost::fetchKeys(Display& display) {
  if (catchingUp_) {
    try {
      if (scripted_->atEmptyPoll(display, pace_.gameTime())) return;
    } catch (const ScriptFailure& failure) {
      caughtUp();
      platform_.showNotice(replayFailedWords(failure.message));
      return;
    }
    caughtUp();
    return;
  }
  takeEvents();
  presentIfDue(platform_.now());
  if (replay_.watching) {
    try {
      if (scripted_->atEmptyPoll(display, pace_.gameTime())) return;
    } catch (const ScriptFailure& failure) {
      // Said after the replay's end, so that the failure is the last word the player reads.
      stopWatching();
      tellNotSaved_ = false;  // the failure is the word that counts
      platform_.showNotice(replayFailedWords(failure.message));
      return;
    }
    stopWatching();
    // The picture at the recording's end is in view, whatever its last keys do next (a quit
    // clears the screen before it would be shown).
    presentNow();
    return;
  }
  if (replay_.ended && !polledAfterReplay_) {
    // The player's keys take over: a game against a copy is said to be no one's, once.
    polledAfterReplay_ = true;
    if (tellNotSaved_) platform_.showNotice(notSavedWords());
  }
  keys_.atEmptyPoll(display, pace_.gameTime(), pace_.deadline());
}

void RealTimeHost::letTimePass(Display& /*display*/, int milliseconds) {
  pace_.advance(milliseconds);
  if (catchingUp_) return;
  takeEvents();  // even a pass that is late hears the close button
  wait(Until::deadline);
}

void RealTimeHost::idleUntilKey(Display& display, int milliseconds, std::optional<int> endsAfterMs) {
  // The typed line's cursor blinks with game time: the picture changes with no key, so the wait
  // keeps the pace of any other; so does a recording watched, whose keys come with game time.
  if (display.textCursorShown() || replay_.watching || catchingUp_) {
    letTimePass(display, milliseconds);
    return;
  }
  pace_.advance(milliseconds);
  takeEvents();
  wait(Until::idle, 0, endsAfterMs);
}

void RealTimeHost::holdPicture(int milliseconds) {
  takeEvents();
  keys_.clear();  // keys pressed before the picture was there count not
  wait(Until::held, platform_.now() + milliseconds);
}

void RealTimeHost::replayQuit() {
  ReplayState over = replay_;
  over.watching = over.paused = false;
  over.ended = over.quit = true;
  changeReplay(over);
}

void RealTimeHost::holdLastPicture() {
  replayQuit();
  keys_.clear();
  const std::uint64_t quits = quits_;
  // What the game drew on its way out (its quit clears the screen) is never shown: the kept frame
  // is the last picture, given again whole when the platform asks for a redraw.
  for (;;) {
    if (quits_ != quits || keys_.holding()) return;
    if (redraw_ && composed_) {
      platform_.present(frame_.data(), {}, true);
      ++presents_;
      redraw_ = false;
    }
    waitAndTake(std::nullopt);
  }
}

// The clock runs as the headless runner's does: a start time plus the game time since the game
// began, the start chosen so that the first reading is the real local time (or the one given).
TimeOfDay RealTimeHost::timeOfDay() {
  if (replay_.watching || catchingUp_) scripted_->readLeadingLines(display_);  // its clock line
  const std::int64_t now = pace_.gameTime();
  if (!clockStart_) clockStart_ = clockAfter(firstReading_.value_or(platform_.localTime()), -now);
  return clockAfter(*clockStart_, now);
}

// ---------------------------------------------------------------- waiting

namespace {

std::optional<double> soonest(std::optional<double> a, double b) { return a ? std::min(*a, b) : b; }

}  // namespace

void RealTimeHost::wait(Until until, double heldUntilMs, std::optional<int> endsAfterMs) {
  const std::uint64_t quits = quits_;
  std::optional<double> stoppedAt;  // hidden or paused since then
  bool stallForgiven = until != Until::deadline;
  for (;;) {
    const double now = platform_.now();
    if (quits_ != quits || (until != Until::held && display_.quitRequested())) return;
    // Hidden, or a replay paused: the picture as it stands, no game time, a sleep until an event.
    const bool stopped = until != Until::held && (platform_.hidden() || replay_.paused);
    if (stopped && !stoppedAt) {
      presentNow();
      stoppedAt = now;
    } else if (!stopped && stoppedAt) {
      pace_.postpone(now - *stoppedAt);
      stoppedAt.reset();
    }
    std::optional<double> wake;  // none: until an event
    if (!stopped) {
      if (!stallForgiven) {
        pace_.forgiveStall(now);
        stallForgiven = true;
      }
      const double end = until == Until::held ? heldUntilMs : pace_.deadline();
      if (until == Until::held && (keys_.holding() || now >= end)) return;
      presentIfDue(now);
      if (now >= end) return;  // after an idle sleep: catching up
      // An idle sleep ends at its deadline only when a key is on its way to the game: the pass
      // then ends on time, as any other.
      if (until != Until::idle || keys_.holding()) {
        wake = end;
      } else if (endsAfterMs) {
        wake = end + *endsAfterMs;  // the screen's time is up then: the polls slept through are caught up
      }
      if (pictureStale()) wake = soonest(wake, gate_.nextSlot());
    }
    sleeping_ = until == Until::idle && !stopped;
    waitAndTake(wake);
    sleeping_ = false;
  }
}

void RealTimeHost::waitAndTake(std::optional<double> untilMs) {
  platform_.waitForEvent(untilMs);
  ++wakeUps_;
  takeEvents();
}

// ---------------------------------------------------------------- watching a recorded game

void RealTimeHost::watch(ScriptLines& lines, bool kept) {
  scripted_.emplace(lines, static_cast<ScriptedKeys::Host&>(*this));
  keys_.clear();
  ReplayState state;
  state.watching = true;
  state.kept = kept;
  changeReplay(state);
}

void RealTimeHost::catchUp(ScriptLines& lines, std::function<void()> caughtUp) {
  scripted_.emplace(lines, static_cast<ScriptedKeys::Host&>(*this));
  keys_.clear();
  catchingUp_ = true;
  caughtUp_ = std::move(caughtUp);
}

void RealTimeHost::caughtUp() {
  catchingUp_ = false;
  // Game time went by at no pace at all: it is due from now on.
  pace_.postpone(platform_.now() - pace_.deadline());
  takeEvents();
  keys_.clear();
  redraw_ = true;
  if (caughtUp_) caughtUp_();
  caughtUp_ = nullptr;
  platform_.showNotice(resumedWords());
}

void RealTimeHost::steerReplay(const KeyText& key) {
  ReplayState state = replay_;
  if (key == KeyText(" ")) {
    state.paused = !state.paused;
  } else if (key == KeyText("+")) {
    state.speed = std::min(kFastestReplay, state.speed * 2);
  } else if (key == KeyText("-")) {
    state.speed = std::max(kSlowestReplay, state.speed / 2);
  } else if (key == KeyText("\x1b")) {
    stopWatching();
    return;
  }
  changeReplay(state);
}

void RealTimeHost::stopWatching() {
  ReplayState ended = replay_;
  ended.watching = false;
  ended.paused = false;
  ended.ended = true;
  if (!replay_.ended) tellNotSaved_ = !ended.kept;
  changeReplay(ended);
}

void RealTimeHost::changeReplay(ReplayState state) {
  if (state == replay_) return;
  if (!state.watching) state.speed = 1;
  if (state.speed != pace_.speed()) pace_.setSpeed(state.speed);
  replay_ = state;
  platform_.showReplay(replay_);
}

// ---------------------------------------------------------------- the picture

TextCursorMark RealTimeHost::cursor() const {
  return textCursorAt(display_, pace_.gameTime(), kTextCursorBlinkMs);
}

bool RealTimeHost::pictureStale() const {
  return redraw_ || display_.changedTiles().any() || cursor() != shownCursor_;
}

void RealTimeHost::presentIfDue(double nowMs) {
  if (pictureStale() && gate_.open(nowMs)) present(nowMs);
}

void RealTimeHost::presentNow() {
  if (pictureStale()) present(platform_.now());
}

void RealTimeHost::present(double nowMs) {
  // A cursor that blinked or moved: the cells it left and took are changed, so the kept frame gets
  // them back from the composer before the cursor is drawn over it again.
  const TextCursorMark cursor = this->cursor();
  if (cursor != shownCursor_) {
    for (const TextCursorMark& mark : {shownCursor_, cursor})
      if (mark.lit) display_.markCellsChanged(mark.row, mark.column, mark.column);
    shownCursor_ = cursor;
  }
  const bool whole = redraw_;  // the first present among them, as redraw_ starts so
  if (composed_) {
    composeChanged(display_, display_.changedTiles(), frame_.data());
  } else {
    composeFrame(display_, frame_.data());
    composed_ = true;
  }
  drawTextCursor(cursor, frame_.data());
  const std::vector<PictureRect> changed =
      whole ? std::vector<PictureRect>{} : changedRectangles(display_.changedTiles());
  display_.clearChangedTiles();
  redraw_ = false;
  platform_.present(frame_.data(), changed, whole);
  ++presents_;
  gate_.presented(nowMs);
}

}  // namespace karpo
