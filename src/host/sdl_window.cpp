// The window host. (First cut.)
#include "host/window.h"

namespace karpo {

int runWindow(const WindowOptions&) { return 1; }

}  // namespace karpo
