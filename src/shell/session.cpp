/*
 * Drives the game through takeTurn, keeping the next step and the end report between calls.
 */
#include "shell/session.h"

#include "shell/flow.h"

namespace karpo {

std::string GameEnd::describe() const {
  if (!failed()) return "the game ended";
  if (detail.empty()) return message;
  return message + " (" + detail + ")";
}

bool GameSession::step() {
  // Stepping an ended game changes nothing.
  if (next_ != Step::ended) next_ = takeTurn(game_, next_, end_);
  return next_ != Step::ended;
}

GameEnd GameSession::run() {
  while (step()) {
  }
  return end_;
}

}  // namespace karpo
