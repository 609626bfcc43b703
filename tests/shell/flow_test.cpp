// The start-up, the title, the floor start, the main-loop pass and the game loop's way out.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "core/pacing.h"
#include "display/shift_jis.h"
#include "records/records_error.h"
#include "support/karpo_run.h"
#include "support/test_game.h"

namespace karpo {
namespace {

using test::cursorKey;
using test::keysOf;
using test::TestGame;

// The 80 bytes of a text row, never-written cells read as blanks.
std::string rowBytes(const Display& display, int row) {
  std::string bytes;
  for (int column = 1; column <= kTextColumns; ++column) {
    const std::uint8_t b = display.cell(row, column).byte;
    bytes.push_back(b == 0 ? ' ' : static_cast<char>(b));
  }
  return bytes;
}

// A row holding one text (UTF-8 here) from `column` on, blanks elsewhere.
std::string rowWith(int column, const std::string& utf8) {
  // The text is converted to Shift-JIS before it is placed, so a double-byte character takes two
  // bytes and two columns, and a byte offset is a column number less one. Column 10 thus starts at
  // index 9. The text has to end within the row, otherwise the string grows past kTextColumns and
  // no longer compares equal to a row.
  std::string bytes(kTextColumns, ' ');
  const std::string text = sjis(utf8);
  bytes.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return bytes;
}

// Compares the whole scrolling area and not just the rows that carry text, so a stray character
// left on a row that should be blank fails the test too.
TEST(Title, FinishedTitleStandsOneRowHigher) {
  TestGame t;
  showTitle(t.game);
  const Display& d = t.display;
  struct Row {
    int row, column;
    std::string text;
  };
  const Row rows[] = {
      {4, 10, "    ジャンケン　カルポ  ver1.02 "},
      {6, 10, "     地下５階まで行って下さい。"},
      {8, 10, "  各階の敵にジャンケンで３勝すれば勝ち、"},
      {10, 10, "２回連続して勝てばその階はクリアーします。"},
      {12, 10, "  途中でやめる時は Q を押して下さい。"},
      {16, 18, " 暫くお待ち下さい。"},
      {22, 65, "KARPO102.EXE"},
      {23, 65, kTitleCredit},
  };
  // One element more than there are rows, so that screen rows, which count from 1, index the array
  // directly; element 0 stays unused.
  std::string expected[kScrollRows + 1];
  for (int r = 1; r <= kScrollRows; ++r) expected[r] = std::string(kTextColumns, ' ');
  for (const Row& row : rows) expected[row.row] = rowWith(row.column, row.text);
  for (int r = 1; r <= kScrollRows; ++r) EXPECT_EQ(rowBytes(d, r), expected[r]) << "row " << r;
  // The cursor rests at the start of the row below the last title line, which is row 23.
  EXPECT_EQ(d.cursorRow(), 24);
  EXPECT_EQ(d.cursorColumn(), 1);
  for (int column = 1; column <= kTextColumns; ++column)
    if (d.cell(23, column).byte != 0) {
      // The colour is checked just where something was written, as a never-written cell holds byte
      // 0 and says nothing about the colour the credit was printed in.
      EXPECT_EQ(d.cell(23, column).colour, 7);
    }
}

TEST(Title, FrameOnPageOneStaysShownWhileDrawingGoesToPageZero) {
  TestGame t;
  showTitle(t.game);
  const Display& d = t.display;
  EXPECT_EQ(d.activePage(), 0);
  EXPECT_EQ(d.shownPage(), 1);
  const Display::Page& page1 = d.page(1);
  // Reads page 1 directly, row by row with kPageWidth pixels to a row, because drawing has already
  // moved to page 0.
  auto at = [&](int x, int y) { return page1[y * kPageWidth + x]; };
  // The frame runs from (20, 20) to (500, 300) in colour 6. ASSERT stops at the first wrong pixel,
  // so a missing line gives one failure and not hundreds.
  for (int x = 20; x <= 500; ++x) {
    ASSERT_EQ(at(x, 20), 6) << x;
    ASSERT_EQ(at(x, 300), 6) << x;
  }
  for (int y = 20; y <= 300; ++y) {
    ASSERT_EQ(at(20, y), 6) << y;
    ASSERT_EQ(at(500, y), 6) << y;
  }
  // Points just inside the top left corner, in the middle and just right of the top right corner:
  // the frame is an outline, neither filled nor drawn beyond x = 500.
  EXPECT_EQ(at(21, 21), 0);
  EXPECT_EQ(at(260, 160), 0);
  EXPECT_EQ(at(501, 20), 0);
}

TEST(Title, CreditFitsItsRow) {
  // The credit starts at column 65, which leaves 64 columns before it. In a row of 80 columns it
  // may therefore be at most 16 bytes long.
  EXPECT_LE(64 + std::string(kTitleCredit).size(), static_cast<std::size_t>(kTextColumns));
}

// Gives each test a records file in a directory of its own. The directory is declared before the
// game so that it is destroyed after it, and the file's place outlives the game using it. The
// whole-game tests further down reuse this fixture under another name.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override { t.keepRecordsIn((dir.path() / "karpo.dat").string()); }
  // The start-up, which hands over to the records screen, and the records screen.
  Step startUpAndSelect() {
    EXPECT_EQ(runStep(t.game, Step::startUp), Step::selectPlayer);
    return runStep(t.game, Step::selectPlayer);
  }
  test::TempDir dir;
  TestGame t;
};

TEST_F(StartUpTest, LeavesTheTitleInViewAndTheBackdropReadyOnPageZero) {
  // Whatever the records screen does while it waits for a key, the title stays shown.
  bool recordsScreenSawTitle = true;
  // Looks at the top left corner of the title frame, pixel (20, 20) of page 1. The result is
  // joined with the earlier ones, so a single moment without the title leaves the flag false for
  // good. It is called both when keys are fetched and when time passes, to cover the whole wait.
  auto look = [&] {
    if (t.game.screen == Screen::records)
      recordsScreenSawTitle =
          recordsScreenSawTitle && t.display.shownPage() == 1 && t.display.page(1)[20 * kPageWidth + 20] == 6;
  };
  t.host.onFetch = [&](Display&) { look(); };
  t.host.onTimePass = [&](Display&, int) { look(); };
  t.host.addBatch(keysOf("1"));
  const Step next = startUpAndSelect();
  EXPECT_EQ(next, Step::startFloor);
  EXPECT_TRUE(recordsScreenSawTitle);
  EXPECT_TRUE(t.game.playerChosen);
  // Choosing a player does not switch pages. The floor start is what brings page 0 into view, so
  // the title is still shown here while the backdrop is already drawn behind it.
  EXPECT_EQ(t.display.shownPage(), 1);
  EXPECT_EQ(t.display.activePage(), 0);
  EXPECT_EQ(t.display.page(1)[20 * kPageWidth + 20], 6);
  EXPECT_EQ(t.display.readPixel(2, 2), 10);
  EXPECT_EQ(t.display.readPixel(1, 1), 6);
  const GameState& s = t.state();
  EXPECT_EQ(s.floor, 1);
  EXPECT_EQ(s.contact, 0);
  EXPECT_EQ(s.playerX, 25);
  EXPECT_EQ(s.playerY, 25);
}

// The test rig itself: a game left waiting for keys the test never gave fails the test at once
// instead of polling until ctest gives up on it.
TEST_F(StartUpTest, AGameWaitingForKeysTheTestNeverGaveFailsTheTest) {
  // The inner EXPECT_THROW keeps the exception from leaving the test, and the outer macro turns
  // the rig's expected failure into a pass. It demands exactly one non-fatal failure whose text
  // contains the given words.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW(t.session.run(), test::ScriptEnded), "never gave it");
}

TEST_F(StartUpTest, SeedsFromTheClockOnce) {
  t.host.clock = TimeOfDay{12, 0, 0, 50};
  t.host.addBatch(keysOf("1"));
  startUpAndSelect();
  RandomGenerator expected;
  expected.seedRandom(RandomGenerator::secondsSinceMidnight(TimeOfDay{12, 0, 0, 50}));
  // Equal states show that the generator was seeded from this clock and that neither scene left it
  // anywhere else, for instance by drawing a number.
  EXPECT_EQ(t.random.state(), expected.state());
  // The expected generator above runs the same seeding code as the game, so a mistake in that code
  // would go unnoticed there. The fixed value catches it.
  EXPECT_EQ(t.random.state(), 0x58F500u);
}

TEST_F(StartUpTest, AKeyTypedDuringTheTitleIsLeftForThePlayerSelection) {
  t.display.queueKey(KeyText::character('1'));
  std::vector<Screen> takenIn;
  // Notes the screen at the moment a key is taken, since by the time the steps return the game has
  // moved on.
  t.host.onKeyTaken = [&](const KeyText&) { takenIn.push_back(t.game.screen); };
  startUpAndSelect();
  // Nothing of the start-up before the records screen reads the keyboard, so the key is still the
  // first one the game takes: there, or (while the records screen takes no keys) on the floor.
  if (takenIn.empty()) {
    ASSERT_EQ(t.display.keysWaiting(), 1u);
    EXPECT_EQ(t.display.pollKey(), KeyText::character('1'));
  } else {
    EXPECT_EQ(takenIn.front(), Screen::records);
    EXPECT_EQ(t.host.taken.front(), KeyText::character('1'));
  }
}

TEST_F(StartUpTest, TheFinishedTitleStaysThreeSecondsOfGameTimeWithNoKey) {
  // When the records screen first shows, and what was on view at every moment before it.
  long recordsFrom = -1;
  bool titleThroughout = true;
  auto look = [&] {
    if (t.game.screen == Screen::records) {
      if (recordsFrom < 0) recordsFrom = t.host.now();
      return;
    }
    titleThroughout = titleThroughout && t.game.screen == Screen::title && t.display.shownPage() == 1 &&
                      rowBytes(t.display, 16) == rowWith(18, " 暫くお待ち下さい。");
  };
  t.host.onFetch = [&](Display&) { look(); };
  t.host.onTimePass = [&](Display&, int) { look(); };
  // The key comes well after the hold is over, so the title has to end by itself and not because
  // of a key.
  t.host.addBatch(keysOf("1"), 5000);
  EXPECT_EQ(startUpAndSelect(), Step::startFloor);
  EXPECT_EQ(recordsFrom, kTitleHoldMs);
  EXPECT_TRUE(titleThroughout);
  EXPECT_EQ(t.host.now(), 5000);  // the records screen then waited for its key
  // The hold and the rest of the wait at the records screen together make up the full 5000 ms, so
  // none of that time may count as busy.
  EXPECT_EQ(t.host.idleMs, 5000) << "the title's hold only waits, as the records screen does";
}

TEST_F(StartUpTest, AKeyOnTheTitleEndsItAndIsTheRecordsScreensFirstKey) {
  struct Case {
    char key;
    long atMs;
    Step next;
  };
  // The times lie at the start, in the middle and just before the end of the hold. Each key must
  // end the title at its own time and still be there for the records screen, whether it chooses a
  // player, quits or opens the registration.
  for (const Case& c : {Case{'1', 0, Step::startFloor}, Case{'1', 1230, Step::startFloor},
                        Case{'q', 2990, Step::quit}, Case{'0', 2990, Step::startFloor}}) {
    SCOPED_TRACE(std::string(1, c.key) + " at " + std::to_string(c.atMs));
    test::TempDir here;
    // A fresh game and directory for each case: the fixture's own would carry the clock, the taken
    // keys and the slot registered by the "0" case into the next one.
    TestGame game;
    game.keepRecordsIn((here.path() / "karpo.dat").string());
    std::vector<Screen> takenIn;
    game.host.onKeyTaken = [&](const KeyText&) { takenIn.push_back(game.game.screen); };
    game.host.addBatch(keysOf(std::string(1, c.key)), c.atMs);
    // After "0" come the slot, an empty name closed by the return key, and the choice of that
    // slot. They arrive at the same time as the "0", so the clock still reads atMs at the end.
    if (c.key == '0') game.host.addBatch(keysOf("2\r2"), c.atMs);  // register slot 2 and play it
    ASSERT_EQ(runStep(game.game, Step::startUp), Step::selectPlayer);
    EXPECT_EQ(runStep(game.game, Step::selectPlayer), c.next);
    EXPECT_EQ(game.host.now(), c.atMs);  // the records screen took it at once
    ASSERT_FALSE(game.host.taken.empty());
    EXPECT_EQ(game.host.taken.front(), KeyText::character(c.key));
    EXPECT_EQ(takenIn.front(), Screen::records);
  }
}

TEST_F(StartUpTest, RestartBeginsAfreshButKeepsTheDisplay) {
  t.host.addBatch(keysOf("1"));
  startUpAndSelect();
  // A copy, because page 1 is drawn again on the restart and has to be compared with how it looked
  // the first time.
  const Display::Page titlePage = t.display.page(1);
  runStep(t.game, Step::startFloor);
  // A reference to the game's live state: the values set here are what the restart finds, and the
  // checks below read the same object afterwards. Each value differs from its starting one, so a
  // field the restart forgot would show.
  GameState& s = t.state();
  s.floor = 4, s.contact = 3, s.contactStep = 2, s.playerX = 401, s.playerY = 173;
  s.roll = 17, s.probe1 = 12, s.probe2 = 6, s.battleWins = 2, s.battleLosses = 1;
  s.playerHand = 3, s.enemyAX = 100, s.enemyBY = 200, s.stairsX = 349;
  t.display.setTextColour(3);
  t.display.setPaletteEntry(5, 123);

  t.host.addBatch(keysOf("1"));
  EXPECT_EQ(startUpAndSelect(), Step::startFloor);
  EXPECT_EQ(s.floor, 1);
  EXPECT_EQ(s.contact, 0);
  EXPECT_EQ(s.contactStep, 0);
  EXPECT_EQ(s.playerX, 25);
  EXPECT_EQ(s.playerY, 25);
  EXPECT_EQ(s.roll, 0);
  EXPECT_EQ(s.probe1, 0);
  EXPECT_EQ(s.probe2, 0);
  EXPECT_EQ(s.battleWins, 0);
  EXPECT_EQ(s.battleLosses, 0);
  EXPECT_EQ(s.playerHand, 0);
  EXPECT_EQ(s.enemyAX, 0);
  EXPECT_EQ(s.enemyBY, 0);
  EXPECT_EQ(s.stairsX, 0);
  EXPECT_TRUE(test::samePage(t.display.page(1), titlePage));
  // The palette entries outside the standard set keep what they were given.
  EXPECT_EQ(t.display.paletteEntry(5), 123);
}

class FloorStartTest : public ::testing::Test {
 protected:
  TestGame t;
};

TEST_F(FloorStartTest, LabelOfFloorsOneAndFive) {
  // The label starts at column 25, index 24. Its first part is a blank and two double-byte
  // characters, five bytes in columns 25 to 29; a blank follows in 30, the digit in 31, a blank in
  // 32 and the last character in 33 and 34.
  for (int floor : {1, 5}) {
    t.startAtFloor(floor);
    const std::string label = sjis(" 地下") + " " + std::to_string(floor) + " " + sjis("階");
    std::string expected(kTextColumns, ' ');
    expected.replace(24, label.size(), label);
    EXPECT_EQ(rowBytes(t.display, 20), expected);
    EXPECT_EQ(t.display.cell(20, 31).byte, '0' + floor);
    EXPECT_EQ((std::string{static_cast<char>(t.display.cell(20, 33).byte),
                           static_cast<char>(t.display.cell(20, 34).byte)}),
              sjis("階"));
    EXPECT_EQ(t.display.cell(20, 25).colour, 7);
    EXPECT_EQ(t.display.cursorRow(), 21);
    EXPECT_EQ(t.display.cursorColumn(), 1);
  }
}

TEST_F(FloorStartTest, ClearsTheTextShowsPageZeroAndStampsTheFigures) {
  // The floor start is called directly here, so the pictures it stamps have to be built first.
  t.buildPicturesAndBackdrop();
  // Leftovers from an earlier scene, a text on row 3 and colour 2, which the floor start must
  // clear and set back to 7.
  t.display.moveCursor(3, 3);
  t.display.setTextColour(2);
  t.display.printText("left over");
  t.state().floor = 1;
  t.state().playerX = 101;
  t.state().playerY = 45;
  EXPECT_EQ(startFloor(t.game), Step::mainLoop);
  EXPECT_EQ(t.game.screen, Screen::floor);
  EXPECT_EQ(t.display.activePage(), 0);
  EXPECT_EQ(t.display.shownPage(), 0);
  EXPECT_EQ(t.display.textColour(), 7);
  EXPECT_EQ(rowBytes(t.display, 3), std::string(kTextColumns, ' '));
  // The player is drawn where the state has it; the floor start does not itself move it to (25,
  // 25). The enemies, whose positions the test never set, stand at the starts of floor 1.
  EXPECT_TRUE(t.showsAt(101, 45, PictureId::playerWalk));
  EXPECT_TRUE(t.showsAt(480, 25, PictureId::enemyFigure));
  EXPECT_TRUE(t.showsAt(480, 270, PictureId::enemyFigure));
}

// Floor 1 with both enemies met: nobody wanders, only the player moves.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { t.startAtFloor(1, 3); }
  TestGame t;
};

TEST_F(MainLoopTest, CapitalQDoesNothingAndSmallQQuitsAfterTheRoll) {
  t.display.queueKey(KeyText::character('Q'));
  t.display.queueKey(KeyText::character('q'));
  // A copy taken before the pass draws the same numbers as the game will, which lets the test
  // predict each roll without disturbing the game's generator.
  RandomGenerator expected = t.random;
  const Display::Page before = t.display.page(0);
  EXPECT_EQ(t.pass(), Step::mainLoop);
  EXPECT_EQ(t.state().lastKey, KeyText::character('Q'));
  EXPECT_EQ(t.state().roll, expected.drawInRange(30));
  EXPECT_TRUE(test::samePage(t.display.page(0), before));

  // The quitting pass still rolls before it acts on the key. If it left earlier, its roll and the
  // final generator state would be one draw behind the expected ones.
  EXPECT_EQ(t.pass(), Step::quit);
  EXPECT_EQ(t.state().lastKey, KeyText::character('q'));
  EXPECT_EQ(t.state().roll, expected.drawInRange(30));
  EXPECT_EQ(t.random.state(), expected.state());
}

TEST_F(MainLoopTest, CursorKeysStepTheFigureOtherKeysDoNot) {
  struct Case {
    KeyText key;
    float x, y;  // from (101, 45)
  };
  // The cases run one after another without resetting the figure, so each starts where the last
  // one ended: up takes y from 45 to 41 and down brings it back, right takes x from 101 to 105 and
  // left brings it back. The rest must leave it there: a plain "H", another special key, two
  // special keys in one text, and no key. The explicit length of 4 is needed because the text
  // begins with a zero byte, which would otherwise end it.
  const Case cases[] = {
      {cursorKey(kCodeUp), 101, 41},
      {cursorKey(kCodeDown), 101, 45},
      {cursorKey(kCodeRight), 105, 45},
      {cursorKey(kCodeLeft), 101, 45},
      {KeyText::character('H'), 101, 45},
      {KeyText::special('G'), 101, 45},
      {KeyText(std::string("\0H\0H", 4)), 101, 45},
      {KeyText(), 101, 45},
  };
  t.placePlayer(101, 45);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key.bytes()));
    // The empty key stands for a pass in which nothing was typed, so nothing is queued for it.
    if (!c.key.empty()) t.display.queueKey(c.key);
    EXPECT_EQ(t.pass(), Step::mainLoop);
    EXPECT_EQ(t.state().playerX, c.x);
    EXPECT_EQ(t.state().playerY, c.y);
  }
}

TEST_F(MainLoopTest, OneKeyAPassInTheOrderTyped) {
  t.host.addBatch({cursorKey(kCodeRight), KeyText::character('q')});
  EXPECT_EQ(t.pass(), Step::mainLoop);
  // One step of 4 from the start at x = 25. The "q" of the same batch waits for the next pass,
  // which then quits without moving the figure again.
  EXPECT_EQ(t.state().playerX, 29);
  EXPECT_EQ(t.pass(), Step::quit);
  EXPECT_EQ(t.state().playerX, 29);
}

TEST_F(MainLoopTest, EachPassIsPacedOnce) {
  for (int i = 0; i < 10; ++i) t.pass();
  EXPECT_EQ(t.host.timePasses, 10);
  EXPECT_EQ(t.host.now(), 10L * kMainLoopPassMs);
}

TEST_F(MainLoopTest, EnemiesMoveWithTheRollOfThePass) {
  // Starts over on another floor, as the fixture's floor has both enemies met and so nobody
  // wandering.
  t.startAtFloor(2);  // A at (280, 270) can step every way but down
  RandomGenerator next = t.random;
  int moved = 0;
  for (int i = 0; i < 300; ++i) {
    const int roll = next.drawInRange(30);
    const float ax = t.state().enemyAX, ay = t.state().enemyAY;
    t.pass();
    // The copy draws once per pass. Staying equal over 300 passes shows that a pass takes exactly
    // one number from the generator; one more draw anywhere would put the two out of step.
    ASSERT_EQ(t.state().roll, roll);
    const bool aMoved = t.state().enemyAX != ax || t.state().enemyAY != ay;
    // A roll above 4 must leave A where it is. A lower one may move it, but is not required to, as
    // a step can be blocked.
    if (roll > 4) {
      ASSERT_FALSE(aMoved) << "pass " << i;
    }
    moved += aMoved;
  }
  // Without this the test would also pass if A never moved at all.
  EXPECT_GT(moved, 0);
}

TEST_F(MainLoopTest, MeetingAnEnemyHandsOverToTheBattle) {
  // B counts as met already. Meeting A adds its 1 to the 2 and gives 3, both enemies met, while
  // contactStep holds just the 1 of this meeting.
  t.state().contact = 2;
  t.placeEnemy(Enemy::a, 25, 25);  // wherever its step of this pass takes it, it is within reach
  EXPECT_EQ(t.pass(), Step::battle);
  EXPECT_EQ(t.state().contact, 3);
  EXPECT_EQ(t.state().contactStep, 1);
}

TEST(SceneNames, AsTheSnapshotsName) {
  // These names are the text that readers of a snapshot compare with, such as the driver of the
  // whole-game test, so changing one breaks them even though the game itself plays on.
  EXPECT_STREQ(screenName(Screen::title), "title");
  EXPECT_STREQ(screenName(Screen::records), "records");
  EXPECT_STREQ(screenName(Screen::floor), "floor");
  EXPECT_STREQ(screenName(Screen::battle), "battle");
  EXPECT_STREQ(screenName(Screen::results), "results");
  EXPECT_STREQ(screenName(Screen::quit), "quit");
}

// Whole games on the same rig: a game with its records file in a directory of its own.
using RunGameTest = StartUpTest;

TEST_F(RunGameTest, QOnTheFloorEndsTheGameWithStatusZero) {
  t.host.addBatch(keysOf("1"));
  // The capital letter has to be passed over for the small one to be reached and end the game.
  t.host.addBatch(keysOf("Qq"));
  t.host.whenKeysRunOut = test::WhenKeysRunOut::endScript;
  EXPECT_FALSE(t.session.run().failed());
  EXPECT_EQ(t.game.screen, Screen::quit);
  EXPECT_TRUE(t.game.playerChosen);
  EXPECT_EQ(t.state().lastKey, KeyText::character('q'));
}

TEST_F(RunGameTest, AQuitRequestFromTheHostQuitsInOrder) {
  t.host.addBatch(keysOf("1"));
  // The one key chooses the player, so the request comes once play has begun and the game must
  // leave through its quit step, not by breaking off.
  t.host.whenKeysRunOut = test::WhenKeysRunOut::requestQuit;
  EXPECT_FALSE(t.session.run().failed());
  EXPECT_EQ(t.game.screen, Screen::quit);
  // The quitting cleared the text layer and the active page.
  EXPECT_EQ(rowBytes(t.display, 20), std::string(kTextColumns, ' '));
  EXPECT_EQ(t.display.page(t.display.activePage()), Display::Page{});
}

TEST_F(RunGameTest, ARecordsFailureIsShownOnALineOfItsOwnAndEndsTheGame) {
  t.host.addBatch(keysOf("1"));
  // Throws from inside a time pass on the floor, as a failure in the middle of play would. The
  // earlier screens pass time too, hence the check of the screen. The session has to catch the
  // error and return it as the game's end.
  t.host.onTimePass = [&](Display&, int) {
    if (t.game.screen == Screen::floor)
      throw RecordsError(RecordsFailure::diskFull, "karpo.dat: No space left on device");
  };
  const GameEnd end = t.session.run();
  ASSERT_TRUE(end.failed());
  EXPECT_EQ(end.message, recordsFailureMessage(RecordsFailure::diskFull));
  // The full description adds the detail in brackets; the line on the screen carries the plain
  // message alone.
  EXPECT_EQ(end.describe(), std::string(recordsFailureMessage(RecordsFailure::diskFull)) +
                                " (karpo.dat: No space left on device)");
  // The floor label left the cursor at the start of row 21.
  EXPECT_EQ(rowBytes(t.display, 21), rowWith(1, recordsFailureMessage(RecordsFailure::diskFull)));
  // The cursor was already at the start of a row, so the message uses that row without leaving an
  // empty one above it, and ends with the cursor one row down.
  EXPECT_EQ(t.display.cursorRow(), 22);
}

TEST_F(RunGameTest, ARecordsFailureMidRowStartsALineOfItsOwn) {
  t.host.addBatch(keysOf("1"));
  t.host.onTimePass = [&](Display& d, int) {
    if (t.game.screen != Screen::floor) return;
    // Puts a character on row 5 before the failure. The message must begin at column 1 of row 6,
    // not carry on behind the "x".
    d.moveCursor(5, 40);
    d.printText("x");
    throw RecordsError(RecordsFailure::locked, "karpo.dat: locked");
  };
  EXPECT_TRUE(t.session.run().failed());
  EXPECT_EQ(rowBytes(t.display, 6), rowWith(1, recordsFailureMessage(RecordsFailure::locked)));
}

}  // namespace
}  // namespace karpo
