// A whole game context inside a test, on the in-process host, and a few ways to read the floors.
// Header-only on purpose: it needs the game library, which not every test program links.
//
//   karpo::test::TestGame t;
//   t.startAtFloor(3);                 // pictures, palette and backdrop as at a game start, floor 3
//   t.host.addKeys({cursorKey(kCodeUp)});
//   t.pass();                          // one main-loop pass
//   EXPECT_TRUE(t.showsAt(t.state().playerX, t.state().playerY, PictureId::playerWalk));
#pragma once

#include <cstring>
#include <optional>
#include <string>

#include "core/game.h"
#include "dungeon/dungeon.h"
#include "host/desktop/records_file.h"
#include "pictures/pictures.h"
#include "records/records_copy.h"
#include "shell/flow.h"
#include "shell/session.h"
#include "support/test_host.h"

namespace karpo::test {

struct TestGame {
  RecordsCopy noRecords;  // records in memory, until keepRecordsIn names a file
  GameSession session{noRecords};
  Display& display = session.display();
  RandomGenerator& random = session.random();
  TestHost host{display};
  Game& game = session.game();

  // The records in the file at `path` from now on (until then, records in memory, none saved).
  void keepRecordsIn(const std::string& path) {
    records.emplace(path);
    session.keepRecordsIn(*records);
  }
  std::optional<RecordsFile> records;

  GameState& state() { return game.state; }
  const BlockImage& image(PictureId id) const { return game.sprites[id]; }

  // What a game start does before the records screen: page 0 hidden behind page 1, the pictures
  // built, the standard palette, the backdrop. Page 0 is cleared first, as it is at every game start
  // (the rock picture takes 30 blank rows from it).
  void buildPicturesAndBackdrop() {
    display.selectPages(0, 1);
    display.clearScreen(ClearMode::graphics);
    buildSpriteBank(game);
    display.applyStandardPalette();
    drawBackdrop(game);
  }

  // The floor start of `floor` with `contact` enemies met and the player at (x, y), on a freshly
  // built backdrop; returns what the floor start hands over to (the main loop).
  Step startAtFloor(int floor, float contact = 0, float x = kStartX, float y = kStartY) {
    buildPicturesAndBackdrop();
    game.state.floor = static_cast<float>(floor);
    game.state.contact = contact;
    game.state.playerX = x;
    game.state.playerY = y;
    return startFloor(game);
  }

  // Moves enemy A or B to (x, y), redrawing its figure there (erased at the old place first, unless
  // it was parked at (0, 0), where nothing is drawn).
  void placeEnemy(Enemy which, float x, float y) {
    float& ex = which == Enemy::a ? game.state.enemyAX : game.state.enemyBX;
    float& ey = which == Enemy::a ? game.state.enemyAY : game.state.enemyBY;
    const BlockImage& figure = image(PictureId::enemyFigure);
    if (ex != 0 || ey != 0) display.stampBlock(static_cast<int>(ex), static_cast<int>(ey), figure);
    ex = x;
    ey = y;
    display.stampBlock(static_cast<int>(ex), static_cast<int>(ey), figure);
  }

  // Takes enemy A or B off the floor: erased and parked at (0, 0), as a met enemy is.
  void removeEnemy(Enemy which) {
    float& ex = which == Enemy::a ? game.state.enemyAX : game.state.enemyBX;
    float& ey = which == Enemy::a ? game.state.enemyAY : game.state.enemyBY;
    if (ex != 0 || ey != 0)
      display.stampBlock(static_cast<int>(ex), static_cast<int>(ey), image(PictureId::enemyFigure));
    ex = ey = 0;
  }

  // Moves the player figure to (x, y) without testing anything.
  void placePlayer(float x, float y) {
    const BlockImage& figure = image(PictureId::playerWalk);
    display.stampBlock(static_cast<int>(game.state.playerX), static_cast<int>(game.state.playerY), figure);
    game.state.playerX = x;
    game.state.playerY = y;
    display.stampBlock(static_cast<int>(x), static_cast<int>(y), figure);
  }

  // One main-loop pass.
  Step pass() { return runStep(game, Step::mainLoop); }

  // Steps the player `times` times in one direction straight through movePlayer.
  void walk(Direction direction, int times) {
    for (int i = 0; i < times; ++i) movePlayer(game, direction);
  }

  // The rectangle of the active page with its top-left pixel at (x, y), the size of `like`.
  BlockImage area(float x, float y, const BlockImage& like) const {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    return display.captureBlock(ix, iy, ix + like.width - 1, iy + like.height - 1);
  }
  // The picture stands at (x, y) on a clear floor: the page there equals the image exactly.
  bool showsAt(float x, float y, PictureId id) const { return area(x, y, image(id)) == image(id); }
};

// Pages compared whole.
inline bool samePage(const Display::Page& a, const Display::Page& b) {
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace karpo::test
