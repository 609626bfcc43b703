// Every pause and pace of the game in one place. The game counts its pauses as empty loops; these are
// the real lengths we give them, in milliseconds of game time. The window and the headless runner use
// the same figures, so a key script behaves the same in both.
#pragma once

namespace karpo {

// A pause the game counts as an empty loop from 1 to `counts`.
struct CountedPause {
  long counts;
  int milliseconds;
};

// One pass of the main loop: about 60 passes a second keeps the wandering enemies watchable
// (each enemy tries a 5-pixel step on 4 passes in 30, so about 40 pixels a second).
inline constexpr int kMainLoopPassMs = 16;

// The throw loop's count to 50 before each key read: the computer's hand changes about 16 times a
// second, fast enough to spin, slow enough to see.
inline constexpr CountedPause kThrowSpinPause{50, 60};

// The count to 70000 before the next floor.
inline constexpr CountedPause kFloorChangePause{70000, 1000};

// The closing scene's pauses keep the proportions 5500 : 3500 : 1500 (one count is 20 microseconds).
inline constexpr CountedPause kResultsPosePause{5500, 110};
inline constexpr CountedPause kResultsWalkPause{3500, 70};
inline constexpr CountedPause kResultsDownPause{1500, 30};

// The finished title stays in view this long at every game start, unless a key comes first: the
// time the pictures once took to draw, long enough to read the rules.
inline constexpr int kTitleHoldMs = 3000;

// The typed line's cursor is lit this long, then dark as long, again and again.
inline constexpr int kTextCursorBlinkMs = 500;

// How long the window's title tells where F12 saved the picture (real time).
inline constexpr int kWindowNoticeMs = 2000;

// A screen that waits for a key and finds none lets this much time pass before it polls again.
inline constexpr int kIdlePollMs = 10;

// Real time, not game time: a read or a write of the records file that finds its slot locked by
// another copy of the game (which holds it only for the moment of its own read or write) tries
// again every few milliseconds for this long before it gives up.
inline constexpr int kRecordsLockWaitMs = 2000;
inline constexpr int kRecordsLockRetryMs = 5;

}  // namespace karpo
