// The name entry of the records screen: the typed line read as one text item, and the line editor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/game.h"

namespace karpo {

// The name a typed line (Shift-JIS bytes) gives, or nothing when the line must be typed again.
// Blanks and tabs before the item are dropped (a full-width blank counts as a blank); an item that
// begins with a double quote runs to the next double quote or the end of the line; any other item
// runs to the first comma or the end of the line, without its trailing blanks. Anything after the
// item, a comma or characters after the closing quote, refuses the line.
std::optional<std::string> parseNameLine(std::string_view line);

// Whether a key text is one or more whole Shift-JIS characters that the text layer can show: printable
// ASCII, half-width katakana or assigned double-byte characters.
bool isShowableSjis(std::string_view bytes);

// One typed line, echoed from the cursor on and ended by Enter (which ends the text line too).
// Backspace erases the last character whole; the line stops growing before it would leave the row.
struct TypedLine {
  std::string bytes;
  bool refused = false;  // a key that is no character was typed: the line is asked for again
};
TypedLine readTypedLine(Game& game);

}  // namespace karpo
