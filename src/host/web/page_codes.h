// The codes the game and the page both read, named once: tools/page_codes.py writes them for the
// page's scripts (karpoCodes in karpo.js, page_codes.js of the build) from this file, so each enum
// here is `enum class NAME : int { name = number, ... };` on its own, numbers written out.
#pragma once

namespace karpo {

// What became of an entry the page was asked to write into the browser's storage.
enum class Stored : int { kept = 1, locked = 0, noRoom = -1, failed = -2 };

// How a game on the page ended: over in order, stopped by a failure (its message beside), or never
// started because the page's address is wrong.
enum class Ended : int { over = 0, failed = 1, badAddress = 2 };

}  // namespace karpo
