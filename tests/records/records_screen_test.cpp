// The records screen played in-process from the game's start: the table, the choice, registration
// and the name entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "records/records.h"
#include "records/records_error.h"
#include "support/game_rig.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;
using test::GameRig;
using test::keysOf;

// Plays the records screen by queueing keys in a rig, running the game from its start, and then
// comparing the text, the cursor, the game state and the bytes of the records file. Records and
// keys are set up before the run, because the run consumes them. Each batch of keys is taken in
// one fetch, so a look at fetch 2 sees the screen after the first batch has had its effect and
// before the second. A run ends either when the keys run out or at the step it names, such as the
// start of a floor once a slot is chosen.
const KeyText kEnter = KeyText::character(kCharEnter);
const KeyText kBackspace = KeyText::character(kCharBackspace);

std::vector<KeyText> typed(std::string_view text) { return keysOf(text); }

// The 52 bytes of a slot line from column 5.
std::string slotLine(int n, const std::string& field, const std::string& counts) {
  // Five columns come before the name, so a line printed from column 5 has its name at column 10.
  // With the 20 name bytes and 3 blanks that makes 28, and `counts` must supply the other 24: wins
  // in 6, losses in 7, the rate in 11.
  return " " + std::to_string(n) + " " + "  " + field + "   " + counts;
}

// Whether any open descriptor of this process names the file.
bool fileIsOpen(const std::string& path) {
  // Linux shows each open descriptor here as a link to its file. The match is on the exact path
  // text, so the caller must pass the path in the form the kernel reports it.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    // A descriptor may be gone by the time its link is read. The overload with an error code then
    // gives an empty path, which matches nothing, instead of throwing.
    if (fs::read_symlink(entry.path(), ignored) == fs::path(path)) return true;
  }
  return false;
}

TEST(RecordsScreen, WithNoFileListsNineNeverWrittenSlotsAndMakesTheFile) {
  GameRig rig;
  rig.waitPastTitle();
  rig.playUntilKeysRunOut(Step::startUp);
  EXPECT_EQ(rig.game.screen, Screen::records);
  EXPECT_EQ(rig.text(3, 5, 54), sjis("NO            作業者名　   　勝ち数 負け数    勝率(%) "));
  // Slot n stands on row n + 4, so the nine fill rows 5 to 13. The zero bytes of the name are
  // expected in the text as they are, and a slot with no games shows a rate of 0.00 although its
  // total is zero.
  for (int n = 1; n <= 9; ++n)
    EXPECT_EQ(rig.text(n + 4, 5, 52), slotLine(n, std::string(20, '\0'), "     0      0       0.00")) << n;
  EXPECT_EQ(rig.text(16, 5, 47), " Select NO  ( 1 - 9 )    or    New name  ( 0 ) ");
  // The title's frame on page 1 stays in view behind the table.
  EXPECT_EQ(rig.display.shownPage(), 1);
  ASSERT_TRUE(fs::exists(rig.recordsPath()));
  EXPECT_EQ(fs::file_size(rig.recordsPath()), 0u);
}

TEST(RecordsScreen, QuitLeavesTheFileAsItWasAndWritesNothing) {
  {
    GameRig rig;
    rig.keys("q");
    EXPECT_EQ(rig.play(Step::startUp, Step::ended), Step::ended);
    EXPECT_EQ(rig.game.screen, Screen::quit);
    EXPECT_FALSE(rig.game.playerChosen);
    ASSERT_TRUE(fs::exists(rig.recordsPath()));
    EXPECT_EQ(fs::file_size(rig.recordsPath()), 0u);  // created, empty, even after "q"
    EXPECT_FALSE(fileIsOpen(rig.recordsPath()));
  }
  GameRig rig;
  // A slot with bytes the game would never write keeps them all.
  rig.writeRecord(2, PlayerRecord{"TARO", 5, 3});
  // Slot 2 ends at byte 256, so the added bytes form an incomplete slot 3. Rewriting or padding
  // whole slots on the way out would change the file's 356 bytes.
  const std::string content = test::readFile(rig.recordsPath()) + std::string(100, '\xAB');
  test::writeFile(rig.recordsPath(), content);
  rig.keys("q");
  rig.play(Step::startUp, Step::ended);
  EXPECT_EQ(test::readFile(rig.recordsPath()), content);
}

TEST(RecordsScreen, SlotLinesShowNamesCountsAndRates) {
  GameRig rig;
  rig.writeRecord(2, PlayerRecord{"TARO", 5, 3});
  rig.writeRecord(3, PlayerRecord{"Ann", 1, 2});
  rig.writeRecord(4, PlayerRecord{"Bob", 2, 1});
  rig.writeRecord(5, PlayerRecord{"Cy", 4, 0});
  // 21 wins in 160 games lie exactly halfway between two printable rates. Row 10 expects 13.13, so
  // a half is rounded up; rounding to the even digit would print 13.12.
  rig.writeRecord(6, PlayerRecord{"Di", 21, 139});  // 13.125 exactly in double precision
  rig.writeRecord(7, PlayerRecord{std::string(20, '\0'), 7, 2});
  // The name already fills its 20 bytes, so its trailing blanks are kept and it is not moved to
  // the right. The six digits of the wins take up their whole column.
  rig.writeRecord(8, PlayerRecord{"    Ed" + std::string(14, ' '), 123456, 0});
  rig.waitPastTitle();
  rig.playUntilKeysRunOut(Step::startUp);
  EXPECT_EQ(rig.row(6), "     2                   TARO        5      3      62.50");
  EXPECT_EQ(rig.text(7, 5, 52), slotLine(3, std::string(17, ' ') + "Ann", "     1      2      33.33"));
  EXPECT_EQ(rig.text(8, 5, 52), slotLine(4, std::string(17, ' ') + "Bob", "     2      1      66.67"));
  EXPECT_EQ(rig.text(9, 5, 52), slotLine(5, std::string(18, ' ') + "Cy", "     4      0     100.00"));
  EXPECT_EQ(rig.text(10, 5, 52), slotLine(6, std::string(18, ' ') + "Di", "    21    139      13.13"));
  EXPECT_EQ(rig.text(11, 5, 52), slotLine(7, std::string(20, '\0'), "     7      2      77.78"));
  EXPECT_EQ(rig.text(12, 5, 52), slotLine(8, "    Ed" + std::string(14, ' '), "123456      0     100.00"));
}

// A capital Q is dropped like the other meaningless keys; only the small q quits from the choice.
// The file must be closed again by the time the floor starts.
TEST(RecordsScreen, ChoosingASlotLoadsItAndClosesTheFile) {
  GameRig rig;
  rig.writeRecord(2, PlayerRecord{"TARO", 5, 3});
  // Keys that mean nothing at the choice are dropped.
  rig.keys(keysOf("Qx") + KeyText::special(kCodeUp) + keysOf("2"));
  EXPECT_EQ(rig.play(Step::startUp, Step::startFloor), Step::startFloor);
  const GameState& s = rig.game.state;
  EXPECT_EQ(s.slotNumber, 2);
  EXPECT_EQ(s.playerName, std::string(16, ' ') + "TARO");
  EXPECT_EQ(s.totalWins, 5);
  EXPECT_EQ(s.totalLosses, 3);
  EXPECT_TRUE(rig.game.playerChosen);
  EXPECT_FALSE(fileIsOpen(rig.recordsPath()));
  EXPECT_EQ(s.floor, 1);
  EXPECT_EQ(s.playerX, 25);
}

// Twenty zero bytes must survive loading and saving without turning into blanks, since that is
// what tells a never written slot from one registered with an empty name. Slot 3 covers bytes 256
// to 383, hence the size of 384.
TEST(RecordsScreen, NeverWrittenSlotPlaysNamelessAndIsSavedSo) {
  GameRig rig;
  rig.keys("3");
  rig.play(Step::startUp, Step::startFloor);
  EXPECT_EQ(rig.game.state.playerName, std::string(20, '\0'));
  EXPECT_EQ(rig.game.state.totalWins, 0);
  rig.game.state.totalWins = 6;
  rig.game.state.totalLosses = 1;
  saveRecord(rig.game);
  const std::string content = test::readFile(rig.recordsPath());
  ASSERT_EQ(content.size(), 384u);
  SlotBytes expected = encodeSlot(PlayerRecord{std::string(20, '\0'), 6, 1});
  EXPECT_EQ(content.substr(256), std::string(expected.begin(), expected.end()));
}

// The file holds doubles but the game keeps its totals in single precision. 16777216 is 2 to the
// 24th, the end of the range where every whole number is exact in a float; 16777217 would come
// back as 16777216.
TEST(RecordsScreen, LargeCountsComeThroughSinglePrecisionUnchanged) {
  GameRig rig;
  rig.writeRecord(1, PlayerRecord{"Max", 16777216, 16777215});
  rig.keys("1");
  rig.play(Step::startUp, Step::startFloor);
  EXPECT_EQ(rig.game.state.totalWins, 16777216.0f);
  EXPECT_EQ(rig.game.state.totalLosses, 16777215.0f);
  saveRecord(rig.game);
  EXPECT_EQ(rig.readRecord(1), (PlayerRecord{fitName("Max"), 16777216, 16777215}));
}

TEST(RecordsScreen, RegistrationPromptsAndIgnoresAllButASlotDigit) {
  GameRig rig;
  // Once the first 0 has asked for a slot to register, q no longer quits and a second 0 is no
  // slot, so the prompt simply stays.
  rig.keys(keysOf("0q0") + KeyText::special(kCodeDown));
  rig.playUntilKeysRunOut(Step::startUp);
  // The 13 columns of the prompt are followed by 35 blanks, which wipe the longer choice prompt it
  // replaces.
  EXPECT_EQ(rig.text(16, 5, 48), sjis("Push  登録 NO") + std::string(35, ' '));
  EXPECT_EQ(rig.game.screen, Screen::records);

  GameRig named;
  named.keys("04");
  named.playUntilKeysRunOut(Step::startUp);
  // The prompt takes columns 5 to 13, so typing starts at column 14.
  EXPECT_EQ(named.text(16, 5, 9), "Name = ? ");
  EXPECT_EQ(named.text(16, 14, 42), std::string(42, ' '));
  EXPECT_EQ(named.display.cursorRow(), 16);
  EXPECT_EQ(named.display.cursorColumn(), 14);
  EXPECT_EQ(named.game.state.slotNumber, 4);
}

TEST(RecordsScreen, RegisteringReplacesTheSlotAndListsItAgain) {
  GameRig rig;
  rig.writeRecord(4, PlayerRecord{"OLD", 7, 2});
  // The blanks around the name are dropped before it is right-justified; kept, the trailing two
  // would push Ann left within the field.
  rig.keys(keysOf("0q4") + typed("  Ann  ") + kEnter);
  // "0" again starts another registration; then a slot's digit plays it.
  rig.keys(keysOf("05") + typed("Bob") + kEnter + keysOf("4"));
  rig.lookAtFetch(2, [&] {
    EXPECT_EQ(rig.readRecord(4), (PlayerRecord{std::string(17, ' ') + "Ann", 0, 0}));
    EXPECT_EQ(rig.text(8, 5, 52), slotLine(4, std::string(17, ' ') + "Ann", "     0      0       0.00"));
    // The choice prompt stands over the name entry.
    EXPECT_EQ(rig.row(16), "     Select NO  ( 1 - 9 )    or    New name  ( 0 )");
    EXPECT_EQ(rig.game.screen, Screen::records);
    EXPECT_FALSE(rig.game.playerChosen);
  });
  EXPECT_EQ(rig.play(Step::startUp, Step::startFloor), Step::startFloor);
  // Two fetches show that the second batch was asked for, and so that the look above had its
  // moment.
  EXPECT_EQ(rig.host.fetches, 2);
  EXPECT_EQ(rig.readRecord(5).name, std::string(17, ' ') + "Bob");
  EXPECT_EQ(rig.game.state.playerName, std::string(17, ' ') + "Ann");
  EXPECT_EQ(rig.game.state.totalWins, 0);
}

TEST(RecordsScreen, CommaOutsideQuotesIsRefusedAndAcceptedInside) {
  GameRig rig;
  rig.writeRecord(5, PlayerRecord{"OLD", 7, 2});
  rig.keys(keysOf("05") + typed("Smith, John") + kEnter);
  rig.keys(typed("\"Smith, John\"") + kEnter + keysOf("5"));
  // A refused line is asked for again lower down, from column 1: the 9 columns of the prompt put
  // the cursor at column 10. The second answer is stored without its quotes, as 11 bytes after 9
  // blanks.
  rig.lookAtFetch(2, [&] {
    EXPECT_EQ(rig.row(16), "    Name = ? Smith, John");
    EXPECT_EQ(rig.row(17), "再入力してください");
    EXPECT_EQ(rig.row(18), "Name = ?");
    EXPECT_EQ(rig.display.cursorRow(), 18);
    EXPECT_EQ(rig.display.cursorColumn(), 10);
    EXPECT_EQ(rig.readRecord(5), (PlayerRecord{fitName("OLD"), 7, 2}));  // nothing written yet
  });
  EXPECT_EQ(rig.play(Step::startUp, Step::startFloor), Step::startFloor);
  EXPECT_EQ(rig.host.fetches, 2);
  EXPECT_EQ(rig.readRecord(5), (PlayerRecord{std::string(9, ' ') + "Smith, John", 0, 0}));
  EXPECT_EQ(rig.game.state.playerName, std::string(9, ' ') + "Smith, John");
}

TEST(RecordsScreen, LongNamesKeepTheirFirstTwentyBytes) {
  GameRig rig;
  rig.keys(keysOf("01") + typed("ABCDEFGHIJKLMNOPQRSTUVWXY") + kEnter);
  rig.playUntilKeysRunOut(Step::startUp);
  EXPECT_EQ(rig.readRecord(1).name, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(rig.text(5, 10, 20), "ABCDEFGHIJKLMNOPQRST");
}

TEST(RecordsScreen, TheTypedLineNeverLeavesItsRow) {
  GameRig rig;
  // Columns 14 to 80 hold 67 characters, so the last 23 of the 90 are not taken.
  rig.keys(keysOf("01") + typed(std::string(90, 'w')));
  rig.playUntilKeysRunOut(Step::startUp);
  EXPECT_EQ(rig.text(16, 14, 67), std::string(67, 'w'));
  EXPECT_EQ(rig.display.cursorRow(), 16);
  EXPECT_EQ(rig.row(17), "");
  // A double-byte character that would not fit whole is not taken either.
  GameRig wide;
  // The 66 letters end at column 79. The double-byte character needs two columns and is dropped,
  // yet the x after it still fits in column 80. The choice prompt later covers columns 5 to 51
  // only, which leaves 28 letters and the x in view.
  wide.keys(keysOf("01") + typed(std::string(66, 'w')) + KeyText(sjis("太")) + keysOf("x") + kEnter);
  wide.playUntilKeysRunOut(Step::startUp);
  EXPECT_EQ(wide.readRecord(1).name, std::string(20, 'w'));
  // The table and the choice prompt come back; the tail of the long line stays on view.
  EXPECT_EQ(wide.text(16, 52, 29), std::string(28, 'w') + "x");
  EXPECT_EQ(wide.row(17), "");
}

TEST(RecordsScreen, BackspaceErasesWholeCharacters) {
  GameRig rig;
  // The last backspace must take both bytes of its character. That leaves Abc and one double-byte
  // character, 5 columns in all, so the cursor stands at 14 + 5 = 19.
  rig.keys(keysOf("02") + typed("Abx") + kBackspace + typed("c") + KeyText(sjis("太")) + KeyText(sjis("郎")) +
           kBackspace);
  // Backspace at the start of the line does nothing.
  rig.keys(std::vector<KeyText>(5, kBackspace) + typed("Zed") + kEnter);
  rig.lookAtFetch(2, [&] {
    EXPECT_EQ(rig.text(16, 14, 8), sjis("Abc太") + "   ");
    EXPECT_EQ(rig.display.cursorColumn(), 19);
  });
  rig.playUntilKeysRunOut(Step::startUp);
  EXPECT_EQ(rig.readRecord(2).name, std::string(17, ' ') + "Zed");
}

TEST(RecordsScreen, JapaneseNameFromAnInputMethod) {
  GameRig rig;
  // One key text may carry several characters. The double-byte blank after the name is trimmed
  // like an ordinary one, leaving 4 bytes behind 16 blanks.
  rig.keys(keysOf("03") + KeyText(sjis("太郎")) + KeyText(sjis("　")) + kEnter + keysOf("3"));
  rig.play(Step::startUp, Step::startFloor);
  EXPECT_EQ(rig.game.state.playerName, std::string(16, ' ') + sjis("太郎"));
}

TEST(RecordsScreen, KeyThatIsNoCharacterRefusesTheLine) {
  GameRig rig;
  // The two odd keys show nothing on the line, but Enter then refuses all of it, even though the
  // visible text is a plain Ann.
  rig.keys(keysOf("03") + typed("Ann") + KeyText("\x85\x40") + KeyText("\x1b") + kEnter);
  rig.keys(typed("Ann") + kEnter);
  rig.lookAtFetch(2, [&] {
    EXPECT_EQ(rig.row(16), "    Name = ? Ann");
    EXPECT_EQ(rig.row(17), "再入力してください");
    EXPECT_EQ(fs::file_size(rig.recordsPath()), 0u);
  });
  rig.playUntilKeysRunOut(Step::startUp);
  // The third fetch is the one that finds no keys left and ends the run.
  EXPECT_EQ(rig.host.fetches, 3);
  EXPECT_EQ(rig.readRecord(3).name, std::string(17, ' ') + "Ann");
}

TEST(RecordsScreen, TheTypedLineShowsItsCursorOnlyWhileItIsRead) {
  GameRig rig;
  rig.keys(keysOf("05") + typed("Bo"));
  rig.keys(typed("b") + kEnter + keysOf("5"));
  rig.lookAtFetch(2, [&] {
    EXPECT_TRUE(rig.display.textCursorShown());
    EXPECT_EQ(rig.display.cursorRow(), 16);
    EXPECT_EQ(rig.display.cursorColumn(), 16);
    EXPECT_EQ(rig.row(16), "    Name = ? Bo");  // the cursor is no character of the text layer
  });
  // Checked before the run starts: the look above is only set up here and takes place during play.
  EXPECT_FALSE(rig.display.textCursorShown());
  EXPECT_EQ(rig.play(Step::startUp, Step::startFloor), Step::startFloor);
  EXPECT_EQ(rig.host.fetches, 2);
  EXPECT_FALSE(rig.display.textCursorShown());

  // A quit while the line is read takes the cursor away too.
  GameRig quitting;
  quitting.keys(keysOf("05") + typed("Bo"));
  quitting.host.whenKeysRunOut = test::WhenKeysRunOut::requestQuit;
  // The quit leaves the name entry as an exception, so the cursor has to be hidden on that way out
  // as well as after Enter.
  EXPECT_THROW(quitting.play(Step::startUp, Step::ended), QuitRequest);
  EXPECT_FALSE(quitting.display.textCursorShown());
}

TEST(RecordsScreen, EmptyLineRegistersAnEmptyName) {
  GameRig rig;
  rig.keys(keysOf("06") + kEnter);
  rig.playUntilKeysRunOut(Step::startUp);
  // An empty name is stored as twenty blanks, not as the zero bytes of a slot never written.
  EXPECT_EQ(rig.readRecord(6), (PlayerRecord{std::string(20, ' '), 0, 0}));
}

TEST(RecordsScreen, FileFailureEndsTheScreen) {
  GameRig rig;
  // A directory standing at the file's path makes opening it fail, even when the tests run as
  // root.
  std::filesystem::create_directory(rig.recordsPath());
  rig.waitPastTitle();
  try {
    rig.play(Step::startUp, Step::ended);
    ADD_FAILURE() << "no failure";
  } catch (const RecordsError& error) {
    EXPECT_EQ(error.failure(), RecordsFailure::other);
  }
}

// A screen that only waits for a key tells the host so (the window sleeps there): a key that comes
// 20 s late finds the game idle all that while, at the choice and on the name line.
TEST(RecordsScreen, WaitingForAKeyIsIdle) {
  // The second case sends 01 first, which chooses registration and slot 1 and so brings up the
  // name line.
  const std::pair<const char*, std::string> cases[] = {{"the choice", ""}, {"the name line", "01"}};
  for (const auto& [what, first] : cases) {
    GameRig rig;
    if (!first.empty()) rig.keys(first);
    rig.host.addBatch(keysOf("K"), 20000);
    rig.playUntilKeysRunOut(Step::startUp);
    EXPECT_EQ(rig.game.screen, Screen::records) << what;
    // The bound lies below the full 20000 ms so that time spent outside the wait does not fail the
    // test.
    EXPECT_GE(rig.host.idleMs, 15000) << what;
  }
}

}  // namespace
}  // namespace karpo
