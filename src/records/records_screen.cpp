// The records screen: the table of the nine players, registering a new name, choosing a player.
#include <string>

#include "core/key_wait.h"
#include "display/shift_jis.h"
#include "records/name_line.h"
#include "records/records.h"
#include "records/records_storage.h"

namespace karpo {

namespace {

constexpr int kPromptRow = 16;
constexpr int kTableColumn = 5;

bool isSlotDigit(const KeyText& key) {
  return key.bytes().size() == 1 && key.bytes()[0] >= '1' && key.bytes()[0] <= '9';
}

// wins / (wins + losses) x 100 in double precision, dividing first; 0 with nothing to divide.
double slotRate(const PlayerRecord& record) {
  double sum = record.wins + record.losses;
  if (sum == 0) return 0;
  return record.wins / sum * 100;
}

void printListing(Game& game, RecordsStorage& file) {
  static const std::string header = sjis("NO            作業者名　   　勝ち数 負け数    勝率(%) ");
  Display& display = game.display;
  display.moveCursor(3, kTableColumn);
  display.printText(header, LineEnd::yes);
  for (int n = 1; n <= kSlotCount; ++n) {
    PlayerRecord record = file.readSlot(n);
    display.moveCursor(n + 4, kTableColumn);
    display.printNumber(n);
    display.printText("  ");
    display.printText(record.name);  // all 20 bytes, filling blanks and zero bytes as stored
    display.printText("   ");
    display.printPicture("######", record.wins);
    display.printPicture(" ######", record.losses);
    display.printPicture("     ###.##", slotRate(record), LineEnd::yes);
  }
}

void promptForName(Display& display) {
  display.printText("Name = ");
  display.printText("? ");
}

// "0" at the choice: a slot digit, then the name; the slot is written with no throws on record.
void registerPlayer(Game& game, RecordsStorage& file) {
  static const std::string pushPrompt = sjis("Push  登録 NO") + std::string(35, ' ');
  static const std::string again = sjis("再入力してください");
  Display& display = game.display;
  display.moveCursor(kPromptRow, kTableColumn);
  display.printText(pushPrompt);
  const KeyText& digit = waitForKey(game, isSlotDigit);
  const int slot = digit.bytes()[0] - '0';
  game.state.slotNumber = static_cast<float>(slot);
  display.moveCursor(kPromptRow, 12);
  display.printText(std::string(44, ' '));
  display.moveCursor(kPromptRow, kTableColumn);
  promptForName(display);
  for (;;) {
    TypedLine line = readTypedLine(game);
    std::optional<std::string> name;
    if (!line.refused) name = parseNameLine(line.bytes);
    if (name) {
      // Like every save, the registration goes into the file that has the name now: one deleted or
      // put in its place while the table was up is not written to unseen.
      file.open();
      file.writeSlot(slot, PlayerRecord{*name, 0, 0});
      return;
    }
    display.printText(again, LineEnd::yes);
    promptForName(display);
  }
}

}  // namespace

Step selectPlayer(Game& game) {
  static const std::string choicePrompt = sjis(" Select NO  ( 1 - 9 )    or    New name  ( 0 ) ");
  game.screen = Screen::records;
  Display& display = game.display;
  display.clearScreen(ClearMode::text);
  RecordsAccess access(*game.records);
  RecordsStorage& file = access.records();
  for (;;) {
    printListing(game, file);
    display.moveCursor(kPromptRow, kTableColumn);
    display.printText(choicePrompt);
    const KeyText& key =
        waitForKey(game, [](const KeyText& k) { return k.is("q") || k.is("0") || isSlotDigit(k); });
    if (key.is("q")) {
      access.close();
      return Step::quit;
    }
    if (key.is("0")) {
      registerPlayer(game, file);
      continue;
    }
    const int slot = key.bytes()[0] - '0';
    game.state.slotNumber = static_cast<float>(slot);
    PlayerRecord record = file.readSlot(slot);
    game.state.playerName = record.name;
    game.state.totalWins = static_cast<float>(record.wins);
    game.state.totalLosses = static_cast<float>(record.losses);
    access.close();
    game.playerChosen = true;
    return Step::startFloor;
  }
}

}  // namespace karpo
