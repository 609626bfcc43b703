// The keyboard and the passing of time, both through the host the display runs on.
#include "display/display.h"

namespace karpo {

KeyText Display::pollKey() {
  if (keys_.empty() && host_ != nullptr) host_->fetchKeys(*this);
  if (quitRequested_) throw QuitRequest{};
  if (keys_.empty()) return KeyText{};
  KeyText key = std::move(keys_.front());
  keys_.pop_front();
  if (host_ != nullptr && !key.empty()) host_->keyTaken(key);
  return key;
}

void Display::wait(int milliseconds) {
  if (host_ != nullptr) host_->letTimePass(*this, milliseconds);
  if (quitRequested_) throw QuitRequest{};
}

// Without a host the clock stands at noon.
TimeOfDay Display::readClock() {
  if (host_ != nullptr) return host_->timeOfDay();
  return TimeOfDay{12, 0, 0, 0};
}

}  // namespace karpo
