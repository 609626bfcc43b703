// A player for the floors, for programs that play the game to its end (the lock-step playthrough and
// the soak): it knows the drawing of the five floors, plans a walk on the player's 4-pixel lattice to
// the nearest place where an enemy is met (or to the stairs once both enemies are beaten), and turns
// the first part of the walk into key-script lines. The enemies wander, so the caller plans afresh from
// every look at the game.
//
// Header-only and standard library only, so both test programs can use it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace karpo::test {

// What the walk planner needs to know of the game state.
struct FloorView {
  int floor = 1;
  int contact = 0;
  int playerX = 25, playerY = 25;
  int enemyAX = 0, enemyAY = 0, enemyBX = 0, enemyBY = 0;  // (0, 0): beaten, off the floor
  int stairsX = 0, stairsY = 0;
};

enum class Step { up, down, left, right };

inline const char* stepKey(Step step) {
  switch (step) {
    case Step::up: return "up";
    case Step::down: return "down";
    case Step::left: return "left";
    case Step::right: return "right";
  }
  return "?";
}

// The floors' own drawing: is pixel (x, y) of a floor corridor colour 0? Rock, stairs picture, border
// and backdrop are not. Floors 1, 3 and 5 have the stairs notch on the right face, 2 and 4 at the bottom.
inline bool floorPixelFree(int floor, int x, int y) {
  if (x < 20 || x > 499 || y < 20 || y > 289) return false;  // border and bricks
  const bool inRock = x >= 80 && x <= 424 && y >= 70 && y <= 234;
  if (!inRock) return true;
  if (floor % 2 == 1) {
    if (x >= 400 && x <= 425 && y >= 172 && y <= 197) return true;
    return x >= 385 && x <= 399 && y == 197;  // below the stairs picture
  }
  if (x >= 348 && x <= 373 && y >= 208 && y <= 235) return true;
  return false;  // the second clearing lies under the stairs picture, but for row 235 (corridor)
}

// Walk planning on the lattice x = 21 + 4i, y = 21 + 4j of the player's top-left pixel.
class FloorWalker {
 public:
  static constexpr int kColumns = 114;  // x 21..473
  static constexpr int kRows = 62;      // y 21..265

  // Plans the walk for `view`: the steps to the nearest place that meets an enemy still on the floor
  // (or to the stairs with both beaten). When no such place can be reached now, the steps to the place
  // nearest an enemy; `idle` is then true when the player is already there and should stand and wait
  // for the enemy to wander closer.
  struct Plan {
    std::vector<Step> steps;
    bool reachesGoal = false;
    bool idle = false;
  };

  Plan plan(const FloorView& view) const {
    Plan result;
    const int start = index(view.playerX, view.playerY);
    if (start < 0) return result;
    const bool toStairs = view.contact >= 3;
    // First with the enemy figures in the way, then through them (their blank pixels let a figure
    // pass, and the planner does not know which these are).
    for (bool enemiesBlock : {true, false}) {
      std::vector<int> from(kColumns * kRows, -2);
      std::vector<int> order;
      std::deque<int> queue{start};
      from[start] = -1;
      int goal = -1;
      while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        order.push_back(at);
        const int x = xOf(at), y = yOf(at);
        if (toStairs ? (x == view.stairsX && y == view.stairsY) : meets(view, x, y)) {
          goal = at;
          break;
        }
        for (Step s : {Step::up, Step::down, Step::left, Step::right}) {
          int nx = x, ny = y;
          if (!canStep(view, x, y, s, enemiesBlock, nx, ny)) continue;
          const int next = index(nx, ny);
          if (next < 0 || from[next] != -2) continue;
          from[next] = at;
          queue.push_back(next);
        }
      }
      if (goal < 0 && enemiesBlock) continue;
      if (goal < 0) {
        // Nothing to meet can be reached now: go as near an enemy as the corridors allow.
        long best = -1;
        for (int at : order) {
          const long d = nearness(view, xOf(at), yOf(at));
          if (best < 0 || d < best) {
            best = d;
            goal = at;
          }
        }
        if (goal < 0) return result;
      } else {
        result.reachesGoal = true;
      }
      for (int at = goal; from[at] != -1; at = from[at]) result.steps.push_back(stepBetween(from[at], at));
      std::reverse(result.steps.begin(), result.steps.end());
      result.idle = !result.reachesGoal && result.steps.empty();
      return result;
    }
    return result;
  }

  // Does a player at (x, y) meet an enemy on the next encounter test? Enemy A's window is tested
  // first, and when the player is level with A (A's x test passes) enemy B is not tested at all.
  static bool meets(const FloorView& v, int x, int y) {
    const bool aHere = v.enemyAX != 0 || v.enemyAY != 0;
    const bool bHere = v.enemyBX != 0 || v.enemyBY != 0;
    if (aHere && x > v.enemyAX - 10 && x < v.enemyAX + 10) return y > v.enemyAY - 10 && y < v.enemyAY + 10;
    if (bHere && x > v.enemyBX - 10 && x <= v.enemyBX + 10) return y >= v.enemyBY - 10 && y <= v.enemyBY + 10;
    return false;
  }

  // The key-script lines for the first `count` steps, a line for each run of equal steps.
  static std::vector<std::string> keyLines(const std::vector<Step>& steps, std::size_t count) {
    std::vector<std::string> lines;
    count = std::min(count, steps.size());
    for (std::size_t i = 0; i < count;) {
      std::size_t j = i;
      while (j < count && steps[j] == steps[i]) ++j;
      lines.push_back(std::string("press ") + stepKey(steps[i]) + " " + std::to_string(j - i));
      i = j;
    }
    return lines;
  }

  // How many of the planned steps to take before looking again: all of a short walk, a long walk
  // but its last few, for the enemy will have wandered by then.
  static std::size_t stepsBeforeLooking(const Plan& plan) {
    const std::size_t n = plan.steps.size();
    return n > 10 ? n - 5 : n;
  }

 private:
  static int xOf(int at) { return 21 + 4 * (at % kColumns); }
  static int yOf(int at) { return 21 + 4 * (at / kColumns); }
  static int index(int x, int y) {
    if (x < 21 || y < 21 || (x - 21) % 4 != 0 || (y - 21) % 4 != 0) return -1;
    const int i = (x - 21) / 4, j = (y - 21) / 4;
    if (i >= kColumns || j >= kRows) return -1;
    return j * kColumns + i;
  }
  static Step stepBetween(int from, int to) {
    if (yOf(to) < yOf(from)) return Step::up;
    if (yOf(to) > yOf(from)) return Step::down;
    return xOf(to) < xOf(from) ? Step::left : Step::right;
  }

  static bool insideEnemy(const FloorView& v, int px, int py) {
    auto inside = [&](int ex, int ey) {
      return (ex != 0 || ey != 0) && px >= ex && px <= ex + 14 && py >= ey && py <= ey + 14;
    };
    return inside(v.enemyAX, v.enemyAY) || inside(v.enemyBX, v.enemyBY);
  }

  // One step as the game makes it: the two probe pixels ahead of the figure must be colour 0.
  static bool canStep(const FloorView& v, int x, int y, Step s, bool enemiesBlock, int& nx, int& ny) {
    nx = x;
    ny = y;
    std::array<int, 4> probes{};
    // clang-format off
    switch (s) {
      case Step::up: ny -= 4; probes = {nx, ny, nx + 24, ny}; break;
      case Step::down: ny += 4; probes = {nx, ny + 24, nx + 24, ny + 24}; break;
      case Step::right: nx += 4; probes = {nx + 24, ny, nx + 24, ny + 24}; break;
      case Step::left: nx -= 4; probes = {nx, ny, nx, ny + 24}; break;
    }
    // clang-format on
    for (int p = 0; p < 4; p += 2) {
      if (!floorPixelFree(v.floor, probes[p], probes[p + 1])) return false;
      if (enemiesBlock && insideEnemy(v, probes[p], probes[p + 1])) return false;
    }
    return true;
  }

  // How far (x, y) is from meeting the nearest enemy on the floor.
  static long nearness(const FloorView& v, int x, int y) {
    long best = 1L << 30;
    auto consider = [&](int ex, int ey) {
      if (ex == 0 && ey == 0) return;
      best = std::min<long>(best, std::max(std::abs(x - ex), std::abs(y - ey)));
    };
    consider(v.enemyAX, v.enemyAY);
    consider(v.enemyBX, v.enemyBY);
    return best;
  }
};

// The janken table: the outcome for the player of computer hand `computer` against `player`
// (1 Gu, 2 Choki, 3 Pa): +1 won, -1 lost, 0 a draw.
inline int throwOutcome(int computer, int player) {
  if (computer == player) return 0;
  const bool won =
      (player == 1 && computer == 2) || (player == 2 && computer == 3) || (player == 3 && computer == 1);
  return won ? 1 : -1;
}

// A number through a numeric picture of `places` digit places before the point and `decimals`
// after it, as the game writes it: halves away from zero, judged on the value's exact decimal digits.
inline std::string pictureText(double value, int places, int decimals) {
  char exact[128];
  std::snprintf(exact, sizeof exact, "%.40f", value);  // every digit of a float's value
  std::string digits = exact;
  const std::size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string fraction = digits.substr(point + 1, decimals);
  const bool up = digits[point + 1 + decimals] >= '5';
  std::string number = whole + fraction;
  if (up) {
    int i = static_cast<int>(number.size()) - 1;
    while (i >= 0 && number[i] == '9') number[i--] = '0';
    if (i < 0)
      number.insert(number.begin(), '1');
    else
      ++number[i];
  }
  whole = number.substr(0, number.size() - decimals);
  fraction = number.substr(number.size() - decimals);
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  std::string text = whole;
  if (decimals > 0) text += "." + fraction;
  const std::size_t width = places + (decimals > 0 ? decimals + 1 : 0);
  if (whole.size() > static_cast<std::size_t>(places)) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace karpo::test
