/*
 * Moves held keys to the display's queue from the front, in order. A poll that hands over nothing,
 * because no key is held or none is due, marks its game time in fruitlessPoll_. Later polls at
 * that time leave held keys waiting until samePollTime_ reaches kPatientPolls; then every held key
 * goes, due or not.
 */
#include "host/shared/key_hand_over.h"

namespace karpo {

void KeyHandOver::atEmptyPoll(Display& display, std::int64_t gameTime, double dueMs) {
  if (fruitlessPoll_ != gameTime) samePollTime_ = 0;
  if (held_.empty()) {
    fruitlessPoll_ = gameTime;
    return;
  }
  const bool secondPoll = fruitlessPoll_ == gameTime;
  const bool patienceOut = secondPoll && ++samePollTime_ >= kPatientPolls;
  if (secondPoll && !patienceOut) return;
  bool handed = false;
  while (!held_.empty() && (patienceOut || held_.front().arrivedMs <= dueMs)) {
    display.queueKey(std::move(held_.front().key));
    held_.pop_front();
    handed = true;
  }
  if (!handed) {
    fruitlessPoll_ = gameTime;  // this game time has had its poll; the keys come later in game time
    return;
  }
  // fruitlessPoll_ stays as it is, so after a forced hand-over the keys that come at the same game
  // time wait out a full count again.
  samePollTime_ = 0;
}

std::vector<KeyText> KeyHandOver::takeAll() {
  std::vector<KeyText> keys;
  keys.reserve(held_.size());
  for (Held& h : held_) keys.push_back(std::move(h.key));
  held_.clear();
  return keys;
}

}  // namespace karpo
