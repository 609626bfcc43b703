/*
 * Turns a game's end into an exit status, passing a failure's description to tell first.
 */
#include "host/common/exit_status.h"

#include "host/common/printable.h"

namespace karpo {

int finishGame(const GameEnd& end) {
  if (!end.failed()) return kExitQuit;
  tell(end.describe());
  return kExitFailure;
}

}  // namespace karpo
