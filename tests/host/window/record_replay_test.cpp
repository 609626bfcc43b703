// A game played in the window with --record, replayed by the headless runner from the script it
// wrote: the same pictures at the same moments, the same records file; and the window's picture,
// sampled from a screenshot, is the headless runner's screen.png pixel for pixel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "host/desktop/share_link.h"
#include "host/shared/picture_layout.h"
#include "support/karpo_run.h"
#include "support/x_session.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;
using test::Picture;
using test::WindowProgram;

bool showsBattle(const Picture& p) {
  // "★ Janken Game ★" in cyan on row 3.
  for (int y = 32; y < 48; ++y)
    for (int x = 96; x < 320; ++x)
      if (p.at(x, y) == 0x00FFFF) return true;
  return false;
}

class RecordReplay : public test::XTest {
 protected:
  // On a floor: rounds the corridor until an enemy is met (right along the top, down, left, up;
  // each part a key held for 1.5 s, the keyboard's repeat walking the figure, the first repeat
  // late), then throws gu and goes on until the battle is over and the floor is back.
  void playABattle() {
    const char* legs[] = {"Right", "Down", "Left", "Up"};
    bool met = false;
    for (int leg = 0; leg < 8 && !met; ++leg) {
      for (int part = 0; part < 5 && !met; ++part) {
        ASSERT_TRUE(
            test::xdotool(std::string("keydown ") + legs[leg % 4] + " sleep 1.5 keyup " + legs[leg % 4]));
        met = showsBattle(windowPicture());
      }
    }
    ASSERT_TRUE(met) << "no enemy was met";
    bool over = false;
    for (int i = 0; i < 20 && !over; ++i) {
      ASSERT_TRUE(test::xdotool("key --delay 150 1 g"));
      over = !showsBattle(windowPicture());
    }
    ASSERT_TRUE(over) << "the battle never ended";
  }

  void start(const std::vector<std::string>& args) {
    program = std::make_unique<WindowProgram>(args, played.path());
    window = program->waitForWindow();
    ASSERT_NE(window, 0u) << "no window came: " << (program->wait(1000), program->errorOutput());
    pointAtWindow();
  }

  // No window manager: keys go to the window under the pointer.
  void pointAtWindow() {
    const WindowProgram::Geometry g = program->geometry(window);
    ASSERT_TRUE(test::xdotool("mousemove " + std::to_string(g.x + g.width / 2) + " " +
                              std::to_string(g.y + g.height / 2)));
  }

  Picture windowPicture() {
    const WindowProgram::Geometry g = program->geometry(window);
    const PictureLayout place = layoutPicture(g.width, g.height, Aspect::square, Scaling::fit);
    return test::sampleGamePicture(test::screenshot(), g.x + place.x, g.y + place.y, place.width,
                                   place.height);
  }

  // The pictures F12 saved in the played game's directory, by name without ".png".
  std::vector<std::string> savedPictures() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(played.path()))
      if (entry.path().extension() == ".png") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The headless runner's picture after this script (in its own directory).
  Picture headlessPicture(const std::string& script) {
    test::TempDir here;
    const auto run = test::runScript(script, here.path());
    EXPECT_EQ(run.status, 3) << run.err;
    return test::readPicture(test::snapshotPath(here.path(), "final") / "screen.png");
  }

  // Waits until the window shows this picture exactly.
  void expectWindowShows(const Picture& expected, const char* what) {
    test::PictureDifference difference;
    EXPECT_TRUE(test::eventually([&] {
      difference = test::comparePictures(windowPicture(), expected);
      return difference.count == 0;
    })) << what
        << ": " << difference.count << " pixels differ, first " << difference.first;
  }

  test::TempDir played;    // the window game
  test::TempDir replayed;  // its replay
  std::unique_ptr<WindowProgram> program;
  unsigned long window = 0;
};

TEST_F(RecordReplay, TheWindowShowsWhatTheHeadlessRunnerDraws) {
  // The title stays three seconds of game time, then the records screen waits for a key: the
  // same two pictures headless.
  const Picture title = headlessPicture("wait 1000\n");
  const Picture records = headlessPicture("wait 3000\n");
  ASSERT_GT(test::comparePictures(title, records).count, 0);
  start({});
  expectWindowShows(title, "the title");
  expectWindowShows(records, "the records screen");
  program->signal(SIGTERM);
  EXPECT_TRUE(program->endsWith(0));
}

TEST_F(RecordReplay, AKeyOnTheTitleIsTheRecordsScreensFirstKey) {
  start({});
  expectWindowShows(headlessPicture("wait 1000\n"), "the title");
  ASSERT_TRUE(test::xdotool("key 2"));  // slot 2, never written: play at once
  // The floor's brick backdrop comes into view (colour 10 of the standard palette).
  ASSERT_TRUE(test::eventually([&] { return windowPicture().at(2, 2) == 0x332200; }));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  // Slot 2 was chosen and saved on quitting: the key was not lost to the title.
  EXPECT_EQ(fs::file_size(played.path() / "karpo.dat"), 256u);
}

TEST_F(RecordReplay, ARecordedGameReplaysToTheSameEnd) {
  start({"--record", "game.keys"});
  // Register Ann in slot 1, choose her, walk, take a picture, walk on, take another, quit.
  ASSERT_TRUE(test::xdotool("key --delay 150 0 1"));
  ASSERT_TRUE(test::xdotool("type --delay 80 Ann"));
  ASSERT_TRUE(test::xdotool("key --delay 150 Return 1"));
  ASSERT_TRUE(test::xdotool("sleep 0.5 key --delay 60 Right Right Right Down Down"));
  ASSERT_TRUE(test::xdotool("keydown Right sleep 0.9 keyup Right"));
  ASSERT_TRUE(test::xdotool("key F12 sleep 0.4 key --delay 60 Down Down Down Left"));
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 1; }));
  ASSERT_TRUE(test::xdotool("sleep 1.1 key F12"));  // a second later: a new name
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 2; }));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));

  const std::string script = test::readFile(played.path() / "game.keys");
  ASSERT_EQ(script.rfind("clock ", 0), 0u) << script;
  EXPECT_NE(script.find("press right"), std::string::npos) << script;
  test::writeFile(replayed.path() / "game.keys", script);
  // The script alone replays it: its first line sets the clock the game was seeded from.
  const auto run =
      test::runKarpo({"--headless", "--keys", "game.keys", "--snapshot", "snapshots"}, replayed.path());
  EXPECT_EQ(run.status, 0) << run.err;

  // Every picture F12 took is the replay's snapshot of the same name.
  const std::vector<std::string> names = savedPictures();
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    const fs::path shot = test::snapshotPath(replayed.path(), name);
    ASSERT_TRUE(fs::exists(shot / "screen.png")) << name << "\n" << script;
    const test::PictureDifference difference = test::comparePictures(
        test::readPicture(played.path() / (name + ".png")), test::readPicture(shot / "screen.png"));
    EXPECT_EQ(difference.count, 0) << name << ": first " << difference.first << "\n" << script;
  }
  test::Snapshot first(test::snapshotPath(replayed.path(), names[0]));
  EXPECT_EQ(first.string("screen"), "floor");
  EXPECT_GT(first.number("playerX"), 25);  // the walk happened
  test::Snapshot second(test::snapshotPath(replayed.path(), names[1]));
  EXPECT_GT(second.number("playerY"), first.number("playerY"));

  // The quit saved the same record.
  EXPECT_EQ(test::readFile(replayed.path() / "karpo.dat"), test::readFile(played.path() / "karpo.dat"));
}

// A recording watched in the window (--replay): the pictures at its snapshot lines are the ones F12
// took while it was recorded, at the speed it plays at, after a pause, and where other records are
// kept (the recording plays against the records it began with); the records file is never touched;
// once it has ended the player plays on, and "q" saves into the records --records names.
TEST_F(RecordReplay, AWatchedRecordingShowsTheSamePicturesAtAnySpeed) {
  start({"--record", "game.keys"});
  ASSERT_TRUE(test::xdotool("key --delay 150 0 1"));
  ASSERT_TRUE(test::xdotool("type --delay 80 Ann"));
  ASSERT_TRUE(test::xdotool("key --delay 150 Return 1"));
  ASSERT_TRUE(test::xdotool("sleep 0.5 key --delay 60 Right Right Right Down Down F12"));
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 1; }));
  ASSERT_TRUE(test::xdotool("sleep 1.1 key --delay 60 Down Down Left F12"));
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 2; }));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  const std::string script = test::readFile(played.path() / "game.keys");
  const std::vector<std::string> names = savedPictures();
  ASSERT_EQ(names.size(), 2u);

  struct Watch {
    const char* how;
    const char* keys;     // what the watcher presses as soon as the window is there
    std::string records;  // the watcher's own records file ("": none)
    bool fromLink;        // the recording given as its link, not as a file
  };
  std::string others(128, '\0');
  others.replace(0, 20, std::string(17, ' ') + "Bob");
  others[27] = 0x40;  // 2 throws won
  for (const Watch& w : {Watch{"at 1x", "", "", false}, Watch{"at 4x", "key --delay 50 plus plus", "", false},
                         Watch{"after a pause", "key space sleep 1 key space", "", false},
                         Watch{"against other records", "", others + others, false},
                         Watch{"from its link, against other records", "", others + others, true}}) {
    test::TempDir watched;
    // Against other records, a picture of the records screen too: the recorded game's.
    std::string watchedScript = script;
    if (!w.records.empty()) {
      test::writeFile(watched.path() / "karpo.dat", w.records);
      const std::size_t first = watchedScript.find("press A\n");  // the records screen, naming Ann
      ASSERT_NE(first, std::string::npos) << script;
      watchedScript.insert(first, "snapshot atrecords\n");
    }
    test::writeFile(watched.path() / "game.keys", watchedScript);
    const std::string given =
        w.fromLink ? linkFor("https://example.org/karpo/", fragmentFor(watchedScript)) : "game.keys";
    program = std::make_unique<WindowProgram>(
        std::vector<std::string>{"--replay", given}, watched.path(), std::vector<std::string>{},
        std::map<std::string, std::string>{{"KARPO_REPLAY_PICTURES", "1"}});
    window = program->waitForWindow();
    ASSERT_NE(window, 0u) << (program->wait(1000), program->errorOutput());
    if (*w.keys) {
      pointAtWindow();
      ASSERT_TRUE(test::xdotool(w.keys));
    }
    // The recording ends with its own "q": the window stays, the replay said to be over, until the
    // viewer closes it.
    ASSERT_TRUE(test::eventually(
        [&] { return test::windowTitle(window).find("replay over") != std::string::npos; }, 30000))
        << w.how << ": " << test::windowTitle(window);
    ASSERT_TRUE(test::pressCloseButton(window));
    ASSERT_TRUE(program->endsWith(0)) << w.how;
    for (const std::string& name : names) {
      const fs::path shot = watched.path() / (name + ".png");
      ASSERT_TRUE(fs::exists(shot)) << w.how << ": " << name << "\n" << program->errorOutput();
      const test::PictureDifference difference =
          test::comparePictures(test::readPicture(shot), test::readPicture(played.path() / (name + ".png")));
      EXPECT_EQ(difference.count, 0) << w.how << ": " << name << ", first " << difference.first;
    }
    if (w.records.empty()) {
      EXPECT_FALSE(fs::exists(watched.path() / "karpo.dat")) << w.how << ": watching wrote the records";
    } else {
      test::TempDir elsewhere;
      const auto run = test::runScript(watchedScript, elsewhere.path());
      EXPECT_EQ(run.status, 0) << run.err;
      ASSERT_TRUE(fs::exists(watched.path() / "atrecords.png")) << program->errorOutput();
      const test::PictureDifference difference = test::comparePictures(
          test::readPicture(watched.path() / "atrecords.png"),
          test::readPicture(test::snapshotPath(elsewhere.path(), "atrecords") / "screen.png"));
      EXPECT_EQ(difference.count, 0) << w.how << ": the records screen, first " << difference.first;
      EXPECT_EQ(test::readFile(watched.path() / "karpo.dat"), w.records)
          << w.how << ": watching wrote the records";
    }
  }

  // The recording without its last "q": once it has ended the player's q saves Ann's game into the
  // records named.
  test::TempDir watched;
  const std::size_t quit = script.rfind("press q");
  ASSERT_NE(quit, std::string::npos) << script;
  test::writeFile(watched.path() / "game.keys", script.substr(0, quit));
  program = std::make_unique<WindowProgram>(
      std::vector<std::string>{"--replay", "game.keys", "--records", "mine.dat"}, watched.path());
  window = program->waitForWindow();
  ASSERT_NE(window, 0u) << (program->wait(1000), program->errorOutput());
  ASSERT_TRUE(test::eventually(
      [&] { return test::windowTitle(window).find("playing on") != std::string::npos; }, 30000))
      << "the replay never ended";
  pointAtWindow();
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  EXPECT_EQ(test::readFile(watched.path() / "mine.dat"), test::readFile(played.path() / "karpo.dat"));
}

// A recording that ends with its game's own quit, watched on the whole screen: the window stays on
// its last picture, the headless runner's at the quit, with the replay said to be over in the black
// below the picture (where a full screen shows it), until the viewer closes it.
TEST_F(RecordReplay, AWatchedRecordingsOwnQuitKeepsItsLastPictureWithItsWordsBelow) {
  const std::string upToQuit = "clock 12:00:00.00\nwait 3500\npress 2\nwait 1500\n";
  const Picture last = headlessPicture(upToQuit);
  test::writeFile(played.path() / "quits.keys", upToQuit + "press q\n");
  start({"--replay", "quits.keys", "--fullscreen", "--scaling", "integer"});
  ASSERT_TRUE(test::eventually(
      [&] { return test::windowTitle(window).find("recorded game quit") != std::string::npos; }, 30000))
      << test::windowTitle(window);
  const WindowProgram::Geometry g = program->geometry(window);
  const PictureLayout place = layoutPicture(g.width, g.height, Aspect::square, Scaling::integer);
  ASSERT_GT(g.height - place.y - place.height, 48) << "no band below the picture";
  test::PictureDifference difference;
  EXPECT_TRUE(test::eventually([&] {
    difference = test::comparePictures(
        test::sampleGamePicture(test::screenshot(), g.x + place.x, g.y + place.y, place.width, place.height),
        last);
    return difference.count == 0;
  })) << difference.count
      << " pixels differ, first " << difference.first;
  // The words stand on their dark grey line in the band below.
  const Picture screen = test::screenshot();
  int line = 0;
  for (int y = place.y + place.height; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) line += screen.at(g.x + x, g.y + y) == 0x303030 ? 1 : 0;
  EXPECT_GT(line, 5000) << "no words below the picture";
  EXPECT_FALSE(program->wait(500).has_value()) << "the window closed at the recording's quit";
  ASSERT_TRUE(test::pressCloseButton(window));
  EXPECT_TRUE(program->endsWith(0));
}

// A game closed mid-floor with the close button: the records hold what "q" there writes, and
// --resume plays the game on where it was (the picture F12 takes after it is the headless runner's
// at the same game time); "q" then leaves the records a game played through at once leaves.
TEST_F(RecordReplay, AClosedGameGoesOnWhereItWasWithResume) {
  // Ann is registered in a game of her own, so the game closed begins with her record as it was.
  start({});
  ASSERT_TRUE(test::xdotool("key --delay 150 0 1"));
  ASSERT_TRUE(test::xdotool("type --delay 80 Ann"));
  ASSERT_TRUE(test::xdotool("key --delay 150 Return 1"));
  ASSERT_TRUE(test::xdotool("sleep 0.5 key q"));
  ASSERT_TRUE(program->endsWith(0));
  // The same chance at every run: the enemies start their wandering alike.
  setenv("KARPO_CLOCK", "12:00:00.00", 1);
  start({});
  unsetenv("KARPO_CLOCK");
  ASSERT_TRUE(test::xdotool("sleep 0.5 key 1"));
  // A battle decided first: totals counted twice would show.
  ASSERT_NO_FATAL_FAILURE(playABattle());
  ASSERT_TRUE(test::xdotool("sleep 0.3 key --delay 60 Right Right Down"));
  ASSERT_TRUE(test::xdotool("sleep 0.3"));
  ASSERT_TRUE(test::pressCloseButton(window));
  ASSERT_TRUE(program->endsWith(0));
  EXPECT_NE(program->errorOutput().find("karpo --resume"), std::string::npos) << program->errorOutput();
  const std::string kept = test::readFile(played.path() / "karpo.resume");
  ASSERT_NE(kept.find("press right"), std::string::npos) << kept;
  {
    test::TempDir there;
    const auto run = test::runScript(kept + "press q\n", there.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readFile(played.path() / "karpo.dat"), test::readFile(there.path() / "karpo.dat"))
        << "the close saved other totals than q";
  }

  // A new start says the game can go on; --resume goes on with it, recorded whole with --record.
  start({"--resume", "--record", "whole.keys"});
  ASSERT_TRUE(test::xdotool("sleep 0.5 key --delay 60 Left Up F12"));
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 1; }));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));
  EXPECT_FALSE(fs::exists(played.path() / "karpo.resume")) << "a game quit by its keys left its resume";
  const std::string whole = test::readFile(played.path() / "whole.keys");
  ASSERT_EQ(whole.rfind(kept, 0), 0u) << "the resumed game's recording does not begin as the kept one\n"
                                      << whole << "\n---\n"
                                      << kept;

  test::writeFile(replayed.path() / "whole.keys", whole);
  const auto run =
      test::runKarpo({"--headless", "--keys", "whole.keys", "--snapshot", "snapshots"}, replayed.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string name = savedPictures().at(0);
  const fs::path shot = test::snapshotPath(replayed.path(), name);
  ASSERT_TRUE(fs::exists(shot / "screen.png")) << whole;
  const test::PictureDifference difference = test::comparePictures(
      test::readPicture(played.path() / (name + ".png")), test::readPicture(shot / "screen.png"));
  EXPECT_EQ(difference.count, 0) << "first " << difference.first << "\n" << whole;
  // The totals are the whole game's, counted once.
  EXPECT_EQ(test::readFile(replayed.path() / "karpo.dat"), test::readFile(played.path() / "karpo.dat"));
}

TEST_F(RecordReplay, ABattleReplaysThrowForThrow) {
  // The same chance at every run: the enemies start their wandering alike.
  setenv("KARPO_CLOCK", "12:00:00.00", 1);
  start({"--record", "game.keys"});
  unsetenv("KARPO_CLOCK");
  ASSERT_TRUE(test::xdotool("sleep 0.5 key 1"));  // slot 1, never written
  ASSERT_NO_FATAL_FAILURE(playABattle());
  ASSERT_TRUE(test::xdotool("sleep 0.3 key F12"));
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 1; }));
  ASSERT_TRUE(test::xdotool("key q"));
  ASSERT_TRUE(program->endsWith(0));

  const std::string script = test::readFile(played.path() / "game.keys");
  test::writeFile(replayed.path() / "game.keys", script);
  const auto run =
      test::runKarpo({"--headless", "--keys", "game.keys", "--snapshot", "snapshots"}, replayed.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string name = savedPictures().at(0);
  const fs::path shot = test::snapshotPath(replayed.path(), name);
  ASSERT_TRUE(fs::exists(shot / "state.json")) << script;
  test::Snapshot state(shot);
  EXPECT_EQ(state.string("screen"), "floor");
  EXPECT_GE(state.number("totalWins") + state.number("totalLosses"), 3);  // the battle was decided
  const test::PictureDifference difference = test::comparePictures(
      test::readPicture(played.path() / (name + ".png")), test::readPicture(shot / "screen.png"));
  EXPECT_EQ(difference.count, 0) << "first " << difference.first << "\n" << script;
  EXPECT_EQ(test::readFile(replayed.path() / "karpo.dat"), test::readFile(played.path() / "karpo.dat"));
}

// The window's test pad (KARPO_TEST_PAD): SDL's virtual joystick inside the program, played by the
// lines written into a FIFO.
class TestPadLines {
 public:
  explicit TestPadLines(const fs::path& path) : path_(path) {
    ::mkfifo(path.c_str(), 0600);
    ::signal(SIGPIPE, SIG_IGN);  // a program that has ended fails the write, not the test program
  }
  ~TestPadLines() {
    if (fd_ >= 0) ::close(fd_);
  }
  TestPadLines(const TestPadLines&) = delete;
  TestPadLines& operator=(const TestPadLines&) = delete;

  // Opens the FIFO once the program has (an open for writing fails until then).
  bool connect() {
    return test::eventually([&] {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return fd_ >= 0;
    });
  }
  // One line, then this long for the program to play it (a button pressed this long).
  bool send(const std::string& line, int holdMs = 80) {
    const std::string text = line + "\n";
    const bool written = ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    return written;
  }
  bool tap(const std::string& button) { return send("press " + button) && send("release " + button); }

 private:
  fs::path path_;
  int fd_ = -1;
};

// A whole game with the pad alone, recorded: the shoulders point at slot 3 (the title says so),
// the trigger chooses it, the stick walks the corridors until an enemy is met, A and Y throw and go
// on until the battle is decided, the guide button (given to the picture in karpo.conf) saves
// the picture and Back quits. The headless runner replays the recording to the same picture and
// the same records.
TEST_F(RecordReplay, APadAlonePlaysAGameThatReplaysTheSame) {
  fs::create_directories(played.path() / "config" / "karpo");
  test::writeFile(played.path() / "config" / "karpo" / "karpo.conf", "pad.guide = picture\n");
  TestPadLines pad(played.path() / "pad.fifo");
  setenv("KARPO_CLOCK", "12:00:00.00", 1);
  setenv("KARPO_TEST_PAD", (played.path() / "pad.fifo").c_str(), 1);
  start({"--record", "game.keys"});
  unsetenv("KARPO_CLOCK");
  unsetenv("KARPO_TEST_PAD");
  ASSERT_TRUE(pad.connect());
  ASSERT_TRUE(pad.send("attach", 300)) << (program->wait(1000), program->errorOutput());
  ASSERT_TRUE(pad.tap("right-shoulder"));
  ASSERT_TRUE(pad.tap("right-shoulder"));
  ASSERT_TRUE(test::eventually([&] {
    return test::windowTitle(window).find("the pad points at slot 3") != std::string::npos;
  })) << test::windowTitle(window);
  ASSERT_TRUE(pad.send("axis righttrigger 1") && pad.send("axis righttrigger -1"));
  ASSERT_TRUE(test::eventually([&] { return windowPicture().at(2, 2) == 0x332200; })) << "no floor";
  // Round the corridor, the stick held 1.5 s each way: its repeat walks the figure.
  const char* legs[] = {"leftx 1", "lefty 1", "leftx -1", "lefty -1"};
  bool met = false;
  for (int leg = 0; leg < 8 && !met; ++leg) {
    for (int part = 0; part < 5 && !met; ++part) {
      const std::string axis = legs[leg % 4];
      ASSERT_TRUE(pad.send("axis " + axis, 1500));
      ASSERT_TRUE(pad.send("axis " + axis.substr(0, axis.find(' ')) + " 0"));
      met = showsBattle(windowPicture());
    }
  }
  ASSERT_TRUE(met) << "no enemy was met";
  bool over = false;
  for (int i = 0; i < 20 && !over; ++i) {
    ASSERT_TRUE(pad.tap("a"));
    ASSERT_TRUE(pad.tap("y"));
    over = !showsBattle(windowPicture());
  }
  ASSERT_TRUE(over) << "the battle never ended";
  ASSERT_TRUE(pad.tap("dpad-down"));
  ASSERT_TRUE(pad.tap("guide"));
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 1; }));
  ASSERT_TRUE(pad.send("press back"));  // the game ends with it
  ASSERT_TRUE(program->endsWith(0));

  const std::string script = test::readFile(played.path() / "game.keys");
  test::writeFile(replayed.path() / "game.keys", script);
  const auto run =
      test::runKarpo({"--headless", "--keys", "game.keys", "--snapshot", "snapshots"}, replayed.path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string name = savedPictures().at(0);
  const fs::path shot = test::snapshotPath(replayed.path(), name);
  ASSERT_TRUE(fs::exists(shot / "state.json")) << script;
  test::Snapshot state(shot);
  EXPECT_EQ(state.string("screen"), "floor");
  EXPECT_EQ(state.number("slotNumber"), 3);
  EXPECT_GE(state.number("totalWins") + state.number("totalLosses"), 3);  // the battle was decided
  const test::PictureDifference difference = test::comparePictures(
      test::readPicture(played.path() / (name + ".png")), test::readPicture(shot / "screen.png"));
  EXPECT_EQ(difference.count, 0) << "first " << difference.first << "\n" << script;
  EXPECT_EQ(test::readFile(replayed.path() / "karpo.dat"), test::readFile(played.path() / "karpo.dat"));
}

// A pad plugged in mid-game is taken; pulled out while it walks, the figure stops where it was and
// the keyboard plays on; plugged in again, it walks again. The recording tells what reached the
// game between the two pictures taken after the pad was pulled out: nothing.
TEST_F(RecordReplay, APadPluggedInMidGameIsTakenAndOnePulledOutLeavesTheGameAsItWas) {
  TestPadLines pad(played.path() / "pad.fifo");
  setenv("KARPO_TEST_PAD", (played.path() / "pad.fifo").c_str(), 1);
  start({"--record", "game.keys"});
  unsetenv("KARPO_TEST_PAD");
  ASSERT_TRUE(pad.connect());
  ASSERT_TRUE(test::xdotool("sleep 0.5 key 1"));  // slot 1 by the keyboard
  ASSERT_TRUE(test::eventually([&] { return windowPicture().at(2, 2) == 0x332200; })) << "no floor";
  ASSERT_TRUE(pad.send("attach", 300));
  ASSERT_TRUE(pad.send("press dpad-right", 1000));
  ASSERT_TRUE(pad.send("detach", 300));  // with the d-pad held
  ASSERT_TRUE(test::xdotool("key F12"));
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 1; }));
  ASSERT_TRUE(test::xdotool("sleep 0.7 key F12"));  // a held d-pad would repeat every 40 ms
  ASSERT_TRUE(test::eventually([&] { return savedPictures().size() == 2; }));
  ASSERT_TRUE(test::xdotool("key Down"));
  ASSERT_TRUE(pad.send("attach", 300));
  ASSERT_TRUE(pad.tap("dpad-up"));
  ASSERT_TRUE(pad.send("press back"));  // the game ends with it
  ASSERT_TRUE(program->endsWith(0));
  EXPECT_EQ(fs::file_size(played.path() / "karpo.dat"), 128u) << "slot 1 saved on quitting";

  // The keys the game took, in order, with the pictures among them.
  const std::string script = test::readFile(played.path() / "game.keys");
  std::string taken;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("press ", 0) == 0) taken += line.substr(6, line.find(' ', 6) - 6) + " ";
    if (line.rfind("snapshot ", 0) == 0) taken += "| ";
  }
  EXPECT_EQ(taken.substr(0, 8), "1 right ") << script;
  EXPECT_NE(taken.find("right | | down up q "), std::string::npos) << taken << "\n" << script;
}

}  // namespace
}  // namespace karpo
