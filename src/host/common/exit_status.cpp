#include "host/common/exit_status.h"

#include <cstdio>

namespace karpo {

int finishGame(const GameEnd& end) {
  if (!end.failed()) return kExitQuit;
  std::fprintf(stderr, "karpo: %s\n", end.describe().c_str());
  return kExitFailure;
}

}  // namespace karpo
