// The key queue, filled by the host the display runs on.
#include "display/display.h"

namespace karpo {

void Display::queueKey(KeyText key, std::size_t count) {
  // A run of zero would wrap to a huge count at pollKey's decrement.
  if (count == 0) return;
  // Only the newest run can grow, which keeps the typing order: A, A, B, A makes three runs.
  if (!keys_.empty() && keys_.back().key == key) {
    keys_.back().count += count;
  } else {
    keys_.push_back(KeyRun{std::move(key), count});
  }
  keysWaiting_ += count;
}

KeyText Display::pollKey() {
  if (keys_.empty() && host_ != nullptr) host_->fetchKeys(*this);
  // Tested after the fetch, so a quit requested during it ends this very poll, even with keys
  // still queued.
  if (quitRequested_) throw QuitRequest{};
  if (keys_.empty()) return KeyText{};
  KeyText key;
  if (--keys_.front().count == 0) {
    key = std::move(keys_.front().key);
    keys_.pop_front();
  } else {
    key = keys_.front().key;
  }
  --keysWaiting_;
  if (host_ != nullptr && !key.empty()) host_->keyTaken(key);
  return key;
}

bool Display::keyArrived() {
  if (keys_.empty() && host_ != nullptr) host_->fetchKeys(*this);
  if (quitRequested_) throw QuitRequest{};
  return !keys_.empty();
}

}  // namespace karpo
