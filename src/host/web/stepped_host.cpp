// The page's stepped play.
#include "host/web/stepped_host.h"

#include "host/web/test_bridge.h"

namespace karpo {

SteppedHost::SteppedHost(Display& display, RealTimeHost& realTime) : display_(display), realTime_(realTime) {
  display_.attachHost(this);
}

SteppedHost::~SteppedHost() { display_.attachHost(&realTime_); }

void SteppedHost::fetchKeys(Display& display) {
  const std::int64_t now = realTime_.gameTime();
  // A recording watched gives its keys at their game times, the real-time host's way, in virtual
  // time: the page's steps only say how far the game runs.
  if (realTime_.replay().watching) {
    if (now >= stepEnd_) waitForStep(now);
    realTime_.fetchKeys(display);
    return;
  }
  if (now < stepEnd_) return;
  waitForStep(now);
  std::vector<KeyText> keys = realTime_.takeAllKeys();
  karpo_step_keys(static_cast<int>(keys.size()));
  for (KeyText& key : keys) display.queueKey(std::move(key));
}

void SteppedHost::waitForStep(std::int64_t now) {
  realTime_.presentNow();
  const double step = karpo_wait_step(static_cast<double>(now));
  stepEnd_ = now + static_cast<std::int64_t>(step);
}

// Virtual time: nothing waits.
void SteppedHost::letTimePass(Display& /*display*/, int milliseconds) {
  realTime_.advanceWithoutWaiting(milliseconds);
}

}  // namespace karpo
