// Snapshots: everything the screen shows and the game holds at one moment, written as plain files
// into one directory, for tests, bug reports and programs that play the game:
//   screen.png   640 x 400 RGB, what the window shows at scale 1
//   page0.pgm, page1.pgm   binary PGM (P5, maxval 15), the colour index of every pixel of a page
//   palette.txt  16 lines "INDEX RGB", the colour number as three hexadecimal digits ("12 237")
//   text.txt     25 lines of 80 cells in UTF-8: a double-byte character as itself filling two cells,
//                a blank or never-written cell as a space, a cell holding no valid character as U+FFFD
//   colours.txt  25 lines of 80: the text colour 0-7 of each cell that shows a character, "." for a
//                cell that shows nothing (never written, a space, an ideographic space)
//   state.json   every GameState field by name, the screen, the pages, the cursor, the text colour
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/game.h"
#include "display/display.h"

namespace karpo {

// Writes the snapshot into `dir` (made with its parents if missing; files there are replaced).
// `elapsedMs`, when given, goes into state.json as "elapsedMs": the game time run so far.
// False with the reason in `error` when a file cannot be written.
bool writeSnapshot(const std::filesystem::path& dir, const Game& game, std::string& error,
                   std::optional<std::int64_t> elapsedMs = std::nullopt);

// The content of each file, as written.
std::string snapshotText(const Display& display);
std::string snapshotColours(const Display& display);
std::string snapshotPalette(const Display& display);
std::string snapshotPgm(const Display& display, int page);
std::string snapshotState(const Game& game, std::optional<std::int64_t> elapsedMs = std::nullopt);

}  // namespace karpo
