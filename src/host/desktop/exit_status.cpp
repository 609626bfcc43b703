/*
 * Turns a game's end into an exit status, describing only failures on stderr.
 */
#include "host/desktop/exit_status.h"

#include "host/shared/printable.h"

namespace karpo {

int finishGame(const GameEnd& end) {
  if (!end.failed()) return kExitQuit;
  sayOnStderr(end.describe());
  return kExitFailure;
}

}  // namespace karpo
