// The passing of game time and the clock, both through the host the display runs on.
#include "display/display.h"

namespace karpo {

void Display::wait(int milliseconds) {
  if (host_ != nullptr) host_->letTimePass(*this, milliseconds);
  if (quitRequested_) throw QuitRequest{};
}

void Display::idleUntilKey(int milliseconds, std::optional<int> endsAfterMs) {
  if (host_ != nullptr) host_->idleUntilKey(*this, milliseconds, endsAfterMs);
  if (quitRequested_) throw QuitRequest{};
}

// Without a host the clock stands at noon.
TimeOfDay Display::readClock() {
  if (host_ != nullptr) return host_->timeOfDay();
  return TimeOfDay{12, 0, 0, 0};
}

}  // namespace karpo
