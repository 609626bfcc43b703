// The test build's stepped play ("?stepped" in its page's address; the site players get has none):
// virtual time like the headless runner's. At a poll that finds the queue empty once the current
// step has run out, the host draws the picture and waits for the page's next step: the keys that
// came meanwhile are queued at once and the step's milliseconds of game time pass before the next
// poll ends it. A browser test plays a key script this way with real key events and compares each
// picture with the headless runner's.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "host/shared/real_time_host.h"

namespace karpo {

class SteppedHost : public DisplayHost {
 public:
  // Takes the display over from `realTime`, whose events and pictures it uses.
  SteppedHost(Display& display, RealTimeHost& realTime);
  ~SteppedHost() override;

  void fetchKeys(Display& display) override;
  void letTimePass(Display& display, int milliseconds) override;
  TimeOfDay timeOfDay() override { return realTime_.timeOfDay(); }

 private:
  // Shows the picture and waits for the page's next step.
  void waitForStep(std::int64_t now);

  Display& display_;
  RealTimeHost& realTime_;
  std::int64_t stepEnd_ = 0;  // game time at which the step runs out
};

}  // namespace karpo
