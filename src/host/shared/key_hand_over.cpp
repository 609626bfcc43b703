#include "host/shared/key_hand_over.h"

namespace karpo {

void KeyHandOver::atEmptyPoll(Display& display, std::int64_t gameTime) {
  if (fruitlessPoll_ != gameTime) samePollTime_ = 0;
  if (held_.empty()) {
    fruitlessPoll_ = gameTime;
    return;
  }
  if (fruitlessPoll_ == gameTime && ++samePollTime_ < kPatientPolls) return;
  samePollTime_ = 0;
  while (!held_.empty()) {
    display.queueKey(std::move(held_.front()));
    held_.pop_front();
  }
}

}  // namespace karpo
