// The game against a real clock: pace, presenting, keys, the cursor, the idle sleep, the clock.
#include "host/shared/real_time_host.h"

#include <algorithm>

#include "core/pacing.h"
#include "host/shared/time_of_day.h"

namespace karpo {

RealTimeHost::RealTimeHost(Display& display, RealTimePlatform& platform, int refreshRate)
    : display_(display), platform_(platform), pace_(platform.now()), gate_(refreshRate), frame_(kPagePixels) {
  display_.attachHost(this);
}

RealTimeHost::~RealTimeHost() { display_.attachHost(nullptr); }

// ---------------------------------------------------------------- events

void RealTimeHost::setControls(const Controls& controls) {
  controls_ = controls;
  pads_.setControls(controls);
}

KeyPress RealTimeHost::pressOfKey(HostKey key, KeyModifiers modifiers, bool repeat) const {
  // A typed line takes the keyboard as it is, and so does a recording watched (its steering keys).
  const bool asIs = controls_.keyboardAsIs() || display_.textCursorShown() || replay_.watching ||
                    ((key == HostKey::enter || key == HostKey::keypadEnter) && modifiers.alt);
  if (!asIs) {
    const BoundKey bound{key, modifiers.shift};
    std::optional<Action> action = controls_.actionOfKey(bound);
    if (!action && modifiers.shift) action = controls_.actionOfKey({key});
    if (action) return pressOfAction(*action, modifiers, repeat);
    if (controls_.movedAway(bound) || (modifiers.shift && controls_.movedAway({key}))) return {};
  }
  return mapHostKey(key, modifiers, repeat);
}

void RealTimeHost::give(const KeyPress& press, double arrivedMs) {
  if (press.key && replay_.watching) {
    steerReplay(*press.key);
  } else if (press.key) {
    keys_.hold(*press.key, dueAt(arrivedMs));
  }
  if (press.command != WindowCommand::none) platform_.command(press.command);
}

void RealTimeHost::keyPressed(HostKey key, KeyModifiers modifiers, bool repeat, double arrivedMs) {
  give(pressOfKey(key, modifiers, repeat), arrivedMs);
}

void RealTimeHost::textTyped(std::string_view utf8, double arrivedMs) {
  const bool asIs = controls_.keyboardAsIs() || display_.textCursorShown() || replay_.watching;
  std::string refused;
  for (KeyText& key : mapTypedText(utf8, &refused)) {
    if (!asIs && key.bytes().size() == 1) {
      const BoundKey bound{HostKey::other, false, key.bytes()[0]};
      if (const std::optional<Action> action = controls_.actionOfKey(bound)) {
        give(pressOfAction(*action), arrivedMs);
        continue;
      }
      if (controls_.movedAway(bound)) continue;
    }
    give({std::move(key)}, arrivedMs);
  }
  if (!refused.empty() && !replay_.watching) platform_.textRefused(refused);
}

void RealTimeHost::padChanged(int pad, const PadState& state, double arrivedMs) {
  std::vector<PadEvent> events;
  pads_.repeatsDue(arrivedMs, events);  // what was held until now repeated until now
  pads_.changed(pad, state, arrivedMs, events);
  padEvents(events);
}

void RealTimeHost::padRepeats() {
  if (!pads_.nextRepeat()) return;
  std::vector<PadEvent> events;
  pads_.repeatsDue(platform_.now(), events);
  if (platform_.hidden()) return;  // a hidden game walks nowhere
  padEvents(events);
}

void RealTimeHost::padEvents(const std::vector<PadEvent>& events) {
  for (const PadEvent& event : events) {
    switch (event.action) {
      case Action::slotPrevious:
      case Action::slotNext: platform_.padPointsAt(event.slot); break;
      case Action::slotChoose:
        give({KeyText::character(static_cast<char>('0' + event.slot))}, event.atMs);
        break;
      default: give(pressOfAction(event.action, {}, event.repeat), event.atMs); break;
    }
  }
}

// A key that came while the game slept is due at the game time it came; any other at the next poll.
double RealTimeHost::dueAt(double arrivedMs) const { return sleeping_ ? arrivedMs : KeyHandOver::kAlwaysDue; }

void RealTimeHost::quit() {
  ++quits_;
  display_.requestQuit();
}

std::vector<KeyText> RealTimeHost::takeAllKeys() {
  platform_.takeEvents(*this);
  return keys_.takeAll();
}

// ---------------------------------------------------------------- the display's host

void RealTimeHost::fetchKeys(Display& display) {
  platform_.takeEvents(*this);
  padRepeats();
  platform_.polled();
  const double now = platform_.now();
  turnIfDue(now);
  presentIfDue(now);
  if (replay_.watching) {
    try {
      if (scripted_->atEmptyPoll(display, pace_.gameTime())) return;
    } catch (const ScriptFailure& failure) {
      platform_.replayFailed(failure.message);
    }
    stopWatching();
    return;
  }
  keys_.atEmptyPoll(display, pace_.gameTime(), pace_.deadline());
}

void RealTimeHost::keyTaken(const KeyText& /*key*/) {
  platform_.polled();
  platform_.keyTaken();
}

void RealTimeHost::letTimePass(Display& display, int milliseconds) {
  pace_.advance(milliseconds);
  platform_.takeEvents(*this);  // even a pass that is late hears the close button
  waitWhileHidden();
  double now = platform_.now();
  pace_.forgiveStall(now);
  for (;;) {
    if (display.quitRequested()) return;
    turnIfDue(now);
    presentIfDue(now);
    const double deadline = pace_.deadline();
    if (now >= deadline) return;
    std::optional<double> wake = deadline;
    if (pictureStale()) wake = std::min(*wake, gate_.nextSlot());
    waitAndTake(soonest(wake, platform_.nextTurn()));
    now = platform_.now();
  }
}

void RealTimeHost::idleUntilKey(Display& display, int milliseconds) {
  // The typed line's cursor blinks with game time: the picture changes with no key, so the wait
  // keeps the pace of any other; so does a recording watched, whose keys come with game time.
  if (display.textCursorShown() || replay_.watching) {
    letTimePass(display, milliseconds);
    return;
  }
  pace_.advance(milliseconds);
  platform_.takeEvents(*this);
  waitWhileHidden();
  double now = platform_.now();
  for (;;) {
    if (display.quitRequested()) return;
    turnIfDue(now);
    presentIfDue(now);
    if (now >= pace_.deadline()) return;  // catching up after a sleep
    std::optional<double> wake;           // none: until an event
    if (keys_.holding()) {
      wake = pace_.deadline();  // a key is on its way to the game: the pass ends on time, as any other
    } else if (pictureStale()) {
      wake = gate_.nextSlot();
    }
    sleeping_ = true;
    waitAndTake(soonest(wake, platform_.nextTurn()));
    sleeping_ = false;
    waitWhileHidden();
    now = platform_.now();
  }
}

// The clock runs as the headless runner's does: a start time plus the game time since the game
// began, the start chosen so that the first reading is the real local time (or the one given).
TimeOfDay RealTimeHost::timeOfDay() {
  if (replay_.watching) scripted_->readLeadingLines(display_);  // its clock line
  const std::int64_t now = pace_.gameTime();
  if (!clockStart_) clockStart_ = clockAfter(firstReading_.value_or(platform_.localTime()), -now);
  return clockAfter(*clockStart_, now);
}

void RealTimeHost::holdPicture(int milliseconds) {
  platform_.takeEvents(*this);
  keys_.clear();  // keys pressed before the picture was there count not
  const std::uint64_t quits = quits_;
  const double end = platform_.now() + milliseconds;
  for (double now = platform_.now(); now < end; now = platform_.now()) {
    if (quits_ != quits || keys_.holding()) return;
    turnIfDue(now);
    presentIfDue(now);
    std::optional<double> wake = end;
    if (pictureStale()) wake = std::min(*wake, gate_.nextSlot());
    waitAndTake(soonest(wake, platform_.nextTurn()));
  }
}

// ---------------------------------------------------------------- waiting

std::optional<double> RealTimeHost::soonest(std::optional<double> a, std::optional<double> b) const {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

void RealTimeHost::waitAndTake(std::optional<double> untilMs, bool padRepeatsToo) {
  // A pad's held direction repeats at its own moments, as a held key's repeats come as events.
  if (padRepeatsToo) untilMs = soonest(untilMs, pads_.nextRepeat());
  platform_.waitForEvent(untilMs);
  ++wakeUps_;
  platform_.takeEvents(*this);
  padRepeats();
}

void RealTimeHost::turnIfDue(double nowMs) {
  const std::optional<double> next = platform_.nextTurn();
  if (next && nowMs >= *next) platform_.turn(nowMs);
}

void RealTimeHost::waitWhileHidden() {
  const auto stopped = [this] { return platform_.hidden() || replay_.paused; };
  if (!stopped()) return;
  presentNow();
  const double hiddenAt = platform_.now();
  const std::uint64_t quits = quits_;
  while (stopped() && quits_ == quits) {
    waitAndTake(platform_.nextTurn(), false);
    const double now = platform_.now();
    turnIfDue(now);
    presentIfDue(now);
  }
  pace_.postpone(platform_.now() - hiddenAt);
}

// ---------------------------------------------------------------- watching a recorded game

void RealTimeHost::watch(ScriptLines& lines) {
  scripted_.emplace(lines, static_cast<ScriptedKeys::Host&>(*this));
  keys_.clear();
  ReplayState state;
  state.watching = true;
  changeReplay(state);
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
  changeReplay(ended);
}

void RealTimeHost::changeReplay(ReplayState state) {
  if (state == replay_) return;
  if (!state.watching) state.speed = 1;
  if (state.speed != pace_.speed()) pace_.setSpeed(state.speed);
  replay_ = state;
  platform_.replayChanged(replay_);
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
