// The headless runner. (First cut.)
#include "host/headless.h"

namespace karpo {

int runHeadless(const HeadlessOptions&) { return 2; }

}  // namespace karpo
