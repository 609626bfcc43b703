// An in-process host for running game code inside a test: virtual milliseconds, a scripted list of
// keys handed out when the game finds its key queue empty, a fixed time of day, and a way to stop the
// game loop when the keys run out.
//
//   karpo::Display display;
//   karpo::test::TestHost host(display);          // attaches itself to the display
//   host.addBatch(karpo::test::keysOf("1g"));     // handed out at the first empty poll
//   host.addBatch({karpo::test::cursorKey(karpo::kCodeUp)});  // at the next one
//   host.whenKeysRunOut = karpo::test::WhenKeysRunOut::endScript;  // then throw ScriptEnded
//
// Only the display library is used here, so every test program can link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "display/display.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KARPO_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KARPO_SANITIZER_HEAP 1
#endif
#endif

namespace karpo::test {

// Thrown out of a key poll when the keys have run out and the host was told to end there.
struct ScriptEnded {};

enum class WhenKeysRunOut {
  nothing,      // polls go on finding nothing (up to kPatienceFetches in a row: then the test fails)
  requestQuit,  // ask the program to end: the poll throws QuitRequest, as a closed window does
  endScript,    // throw ScriptEnded, out of the game altogether
};

class TestHost : public DisplayHost {
 public:
  explicit TestHost(Display& display);
  ~TestHost() override;
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // A batch of keys, queued all together at the first empty poll that comes once virtual time has
  // reached `notBeforeMs`. Batches go out one per empty poll, in the order added.
  void addBatch(std::vector<KeyText> keys, long notBeforeMs = 0);
  // Every key, one batch each: the game finds a new key at every poll that finds the queue empty.
  void addKeys(const std::vector<KeyText>& keys);
  // Hand out every batch still waiting at the next empty poll, as if all were typed at once.
  bool allAtOnce = false;
  WhenKeysRunOut whenKeysRunOut = WhenKeysRunOut::nothing;
  // A game that keeps polling this long with nothing to give it is waiting for keys the test never
  // gave: the test fails there and then (ScriptEnded is thrown), instead of hanging until ctest's
  // timeout. Far more polls than any screen of the game makes while the keys it was given last.
  static constexpr long kPatienceFetches = 100000;
  // With no batches left, hand these out again and again, one key per empty poll (for long runs).
  std::vector<KeyText> cycle;

  // Virtual time: only the game's own pauses and paces move it.
  long now() const { return nowMs_; }
  TimeOfDay clock{12, 0, 0, 0};
  bool clockRuns = false;  // the clock moves on with virtual time

  // What the game did with the host.
  int fetches = 0;
  int timePasses = 0;
  long idleMs = 0;             // of the virtual time, what passed while the game only waited for a key
  std::vector<KeyText> taken;  // every key the game took, in order
  bool keepTaken = true;       // turn off for long runs

  // Hooks, called after the host's own work.
  std::function<void(Display&, int milliseconds)> onTimePass;
  std::function<void(Display&)> onFetch;
  std::function<void(const KeyText&)> onKeyTaken;

  void fetchKeys(Display& display) override;
  void letTimePass(Display& display, int milliseconds) override;
  void idleUntilKey(Display& display, int milliseconds, std::optional<int> endsAfterMs) override;
  TimeOfDay timeOfDay() override;
  void keyTaken(const KeyText& key) override;

 private:
  struct Batch {
    std::vector<KeyText> keys;
    long notBeforeMs;
  };
  Display& display_;
  std::deque<Batch> batches_;
  std::size_t cycleNext_ = 0;
  long fruitlessFetches_ = 0;
  long nowMs_ = 0;
};

// The key texts of the characters of `text`, one key each.
std::vector<KeyText> keysOf(std::string_view text);
// A cursor key: NUL and its code (kCodeUp, kCodeDown, kCodeRight, kCodeLeft).
KeyText cursorKey(char code);
std::vector<KeyText> repeated(const KeyText& key, int times);

// The bytes of the heap in use just now: glibc's count, or under the address and thread sanitizers
// (whose heaps glibc does not see) the sanitizer's own.
std::size_t heapInUse();
// An address on the stack of the caller's caller: equal marks mean equal stack depth.
std::uintptr_t stackMark();

}  // namespace karpo::test
