// The pace against real time, and the present gate.
#include "host/shared/real_time_pace.h"

namespace karpo {

void GamePace::forgiveStall(double nowMs) {
  const double lag = nowMs - deadline();
  if (lag > kMaxLagMs) baseMs_ += lag - kMaxLagMs;
}

void PresentGate::setRefreshRate(int refreshRate) {
  intervalMs_ = 1000.0 / (refreshRate > 0 ? refreshRate : 60);
}

}  // namespace karpo
