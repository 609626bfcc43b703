/*
 * Stands in for the machine under a Display: keys come from queued batches first, then from the
 * repeating cycle, and time is a counter moved by the game's own pauses, so nothing here sleeps. A
 * batch with a start time therefore stays back until letTimePass or idleUntilKey has advanced that
 * counter far enough.
 */
#include "support/test_host.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include "host/shared/time_of_day.h"

#ifdef KARPO_SANITIZER_HEAP
// From the sanitizer runtime (its header comes with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace karpo::test {

TestHost::TestHost(Display& display) : display_(display) { display_.attachHost(this); }

// The display must still exist here; TestGame declares its session before its host, so the host
// goes first.
TestHost::~TestHost() { display_.attachHost(nullptr); }

void TestHost::addBatch(std::vector<KeyText> keys, long notBeforeMs) {
  batches_.push_back(Batch{std::move(keys), notBeforeMs});
}

void TestHost::addKeys(const std::vector<KeyText>& keys) {
  for (const KeyText& key : keys) addBatch({key});
}

void TestHost::fetchKeys(Display& display) {
  ++fetches;
  const std::size_t waitingBefore = display.keysWaiting();
  if (!batches_.empty()) {
    do {
      // A front batch that is not yet due also holds back those behind it, and neither the cycle
      // nor whenKeysRunOut has a say while it waits.
      if (batches_.front().notBeforeMs > nowMs_) break;
      for (KeyText& key : batches_.front().keys) display.queueKey(std::move(key));
      batches_.pop_front();
    } while (allAtOnce && !batches_.empty());
  } else if (!cycle.empty()) {
    // Copied, not moved like a batch's keys, because it comes round again: three keys go 0, 1, 2,
    // 0.
    display.queueKey(cycle[cycleNext_]);
    cycleNext_ = (cycleNext_ + 1) % cycle.size();
  } else {
    switch (whenKeysRunOut) {
      case WhenKeysRunOut::nothing:
        if (++fruitlessFetches_ >= kPatienceFetches) {
          ADD_FAILURE() << "the game polled " << fruitlessFetches_
                        << " times in a row for keys the test never gave it";
          // ADD_FAILURE only records the failure and carries on; the throw is what leaves the
          // game's polling loop.
          throw ScriptEnded{};
        }
        break;
      case WhenKeysRunOut::requestQuit: display.requestQuit(); break;
      case WhenKeysRunOut::endScript: throw ScriptEnded{};
    }
  }
  // Judged by queue length, so an empty batch does not restart the count.
  if (display.keysWaiting() != waitingBefore) fruitlessFetches_ = 0;
  if (onFetch) onFetch(display);
}

void TestHost::letTimePass(Display& display, int milliseconds) {
  ++timePasses;
  nowMs_ += milliseconds;
  if (onTimePass) onTimePass(display, milliseconds);
}

// Idle time passes in full and also counts in timePasses and reaches onTimePass.
void TestHost::idleUntilKey(Display& display, int milliseconds, std::optional<int> /*endsAfterMs*/) {
  idleMs += milliseconds;
  letTimePass(display, milliseconds);
}

TimeOfDay TestHost::timeOfDay() { return clockRuns ? clockAfter(clock, nowMs_) : clock; }

void TestHost::keyTaken(const KeyText& key) {
  if (keepTaken) taken.push_back(key);
  if (onKeyTaken) onKeyTaken(key);
}

std::vector<KeyText> keysOf(std::string_view text) {
  std::vector<KeyText> keys;
  for (char c : text) keys.push_back(KeyText::character(c));
  return keys;
}

KeyText cursorKey(char code) { return KeyText::special(code); }

// A negative count cast to size_t would be enormous, so it gives no keys.
std::vector<KeyText> repeated(const KeyText& key, int times) {
  return std::vector<KeyText>(static_cast<std::size_t>(times > 0 ? times : 0), key);
}

std::size_t heapInUse() {
#ifdef KARPO_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Inlined, this would have no frame of its own to mark the depth.
__attribute__((noinline)) std::uintptr_t stackMark() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

}  // namespace karpo::test
