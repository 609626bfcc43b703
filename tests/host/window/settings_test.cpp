// The remembered window settings: the file's lines, what the command line does with them, and the
// file written back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "host/window/settings.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;

TEST(SettingsText, LinesGiveTheSettingsAndWhatIsNotUnderstoodIsIgnored) {
  struct Case {
    const char* text;
    WindowSettings settings;
    std::vector<int> ignored;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"scale = 3\nfullscreen = yes\naspect = 4:3\nscaling = integer\n",
       {3, true, Aspect::fourThree, Scaling::integer},
       {}},
      {"# a comment\n\n  scale=5  \r\n\tfullscreen =no\n", {5, false, Aspect::square, Scaling::fit}, {}},
      {"scale = 4", {4, false, Aspect::square, Scaling::fit}, {}},  // no line end at the end
      // Broken and unknown lines, values out of range: ignored, the defaults stay.
      {"scale = 9\nscale = 0\nscale = 2x\nscale =\n", {}, {1, 2, 3, 4}},
      {"fullscreen = 1\naspect = 16:9\nscaling = smooth\n", {}, {1, 2, 3}},
      {"colour = green\nscale 3\n= 3\n[karpo]\n", {}, {1, 2, 3, 4}},
      {"scale = 3\nvolume = 11\naspect = 4:3\n", {3, false, Aspect::fourThree, Scaling::fit}, {2}},
      {"scale = 3\nscale = 6\n", {6, false, Aspect::square, Scaling::fit}, {}},  // the last one holds
      {"size = 1000x700\n", {2, false, Aspect::square, Scaling::fit, WindowSize{1000, 700}}, {}},
      {"size = 1000\nsize = x\nsize = 0x5\n", {}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int> ignored;
    EXPECT_EQ(parseSettings(c.text, ignored), c.settings);
    EXPECT_EQ(ignored, c.ignored);
  }
}

TEST(SettingsText, WhatIsWrittenReadsBackTheSame) {
  for (const WindowSettings& s :
       {WindowSettings{}, WindowSettings{7, true, Aspect::fourThree, Scaling::integer},
        WindowSettings{1, false, Aspect::square, Scaling::fit},
        WindowSettings{1, false, Aspect::square, Scaling::fit, WindowSize{1000, 700}}}) {
    std::vector<int> ignored;
    EXPECT_EQ(parseSettings(settingsText(s), ignored), s);
    EXPECT_TRUE(ignored.empty());
  }
}

TEST(Settings, TheCommandLineWinsForItsRunOnly) {
  const WindowSettings remembered{4, true, Aspect::fourThree, Scaling::fit};
  WindowOptions none;
  WindowOptions run = applySettings(remembered, none);
  EXPECT_EQ(run.scale, 4);
  EXPECT_TRUE(run.fullscreen);
  EXPECT_EQ(run.aspect, Aspect::fourThree);

  WindowOptions given;
  given.scale = 1;
  given.scaleGiven = true;
  given.aspect = Aspect::square;
  given.aspectGiven = true;
  run = applySettings(remembered, given);
  EXPECT_EQ(run.scale, 1);
  EXPECT_TRUE(run.fullscreen);
  EXPECT_EQ(run.aspect, Aspect::square);
}

// A first run, with nothing remembered, opens the largest window that fits; a remembered scale or
// size, or a scale given, opens as they say.
TEST(Settings, NothingRememberedMeansTheFirstWindow) {
  std::vector<int> ignored;
  const WindowOptions none;
  EXPECT_TRUE(applySettings(parseSettings("", ignored), none).firstWindow);
  EXPECT_TRUE(applySettings(parseSettings("aspect = 4:3\n", ignored), none).firstWindow);
  EXPECT_FALSE(applySettings(parseSettings("scale = 3\n", ignored), none).firstWindow);
  const WindowOptions sized = applySettings(parseSettings("scale = 1\nsize = 1000x700\n", ignored), none);
  EXPECT_FALSE(sized.firstWindow);
  EXPECT_EQ(sized.size, (WindowSize{1000, 700}));
  WindowOptions given;
  given.scale = 3;
  given.scaleGiven = true;
  const WindowOptions run = applySettings(parseSettings("size = 1000x700\n", ignored), given);
  EXPECT_FALSE(run.firstWindow);
  EXPECT_FALSE(run.size) << "a scale given wins over the size remembered";
  EXPECT_EQ(run.scale, 3);
}

TEST(SettingsFile, MissingGivesTheDefaultsAndSavedSettingsLoadAgain) {
  test::TempDir dir;
  const fs::path path = dir.path() / "config" / "karpo" / "karpo.conf";
  SettingsFile file(path);
  EXPECT_EQ(file.load(), WindowSettings{});
  EXPECT_FALSE(fs::exists(path));  // nothing is written until a setting changes
  file.save(WindowSettings{});
  EXPECT_FALSE(fs::exists(path));
  const WindowSettings changed{3, false, Aspect::fourThree, Scaling::integer};
  file.save(changed);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path.string() + ".new"));
  SettingsFile again(path);
  EXPECT_EQ(again.load(), changed);
}

TEST(SettingsFile, AnUnwritablePlaceKeepsTheSettingsForTheRun) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  test::TempDir dir;
  fs::create_directory(dir.path() / "locked");
  ::chmod((dir.path() / "locked").c_str(), 0500);
  SettingsFile file(dir.path() / "locked" / "karpo" / "karpo.conf");
  file.load();
  const WindowSettings changed{5, true, Aspect::square, Scaling::fit};
  file.save(changed);  // told once on stderr; no crash, no exception
  file.save(WindowSettings{6, true, Aspect::square, Scaling::fit});
  EXPECT_EQ(file.remembered().scale, 6);
  ::chmod((dir.path() / "locked").c_str(), 0700);
}

TEST(SettingsText, AChangeTakesTheLastLineOfItsKeyAndLeavesTheRest) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
    const char* changed;
  };
  const Case cases[] = {
      {"", "aspect", "4:3", "aspect = 4:3\n"},
      {"# mine\nscale = 3\n", "aspect", "4:3", "# mine\nscale = 3\naspect = 4:3\n"},
      {"scale = 3", "aspect", "4:3", "scale = 3\naspect = 4:3\n"},  // no line end at the end
      {"aspect = 1:1\n# aspect = 1:1\nvolume = 11\n", "aspect", "4:3",
       "aspect = 4:3\n# aspect = 1:1\nvolume = 11\n"},
      {"  aspect=1:1  \nscaling = fit\n", "aspect", "4:3", "aspect = 4:3\nscaling = fit\n"},
      {"aspect = 1:1\naspect = 16:9\n", "aspect", "4:3",
       "aspect = 1:1\naspect = 4:3\n"},  // the last one holds
      {"scale = 2\r\nfullscreen = no\r\n", "scale", "5", "scale = 5\r\nfullscreen = no\r\n"},
      {"scalingx = 1\nscale = 2", "scale", "5", "scalingx = 1\nscale = 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(changeSettingLine(c.text, c.key, c.value), c.changed);
  }
}

// Loads the settings in a child process, with a guard against a hang and, outside a sanitized build,
// against a file that would eat all memory: the child's status (-1 when it had to be killed) and
// what it said on stderr.
struct GuardedLoad {
  int status = -1;
  std::string said;
};

GuardedLoad loadInAChild(const fs::path& path, const fs::path& errFile) {
  const pid_t pid = ::fork();
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit memory{1u << 30, 1u << 30};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    SettingsFile file(path);
    ::_exit(file.load() == WindowSettings{} ? 0 : 1);
  }
  GuardedLoad load;
  int raw = 0;
  for (int waited = 0; waited < 10000; waited += 10) {  // a hang guard, not a measurement
    if (::waitpid(pid, &raw, WNOHANG) == pid) {
      load.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    ::usleep(10 * 1000);
  }
  if (load.status < 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
  }
  load.said = test::readFile(errFile);
  return load;
}

// What is no settings file (a FIFO, a device, a directory, something far too large) is refused at
// once, before the window opens, with one short line; the defaults hold. Many lines not understood
// in a file of a settings file's size give one short line too.
TEST(SettingsFile, AStrangeFileIsRefusedAtOnceWithOneShortLine) {
  test::TempDir dir;
  const fs::path fifo = dir.path() / "fifo.conf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path zero = dir.path() / "zero.conf";
  fs::create_symlink("/dev/zero", zero);
  fs::create_directory(dir.path() / "directory.conf");
  std::string junk;
  for (int i = 0; i < 100000; ++i) junk += "volume = " + std::to_string(i) + "\n";
  test::writeFile(dir.path() / "large.conf", junk);
  test::writeFile(dir.path() / "junk.conf", junk.substr(0, 60000));
  struct Case {
    const char* name;
    const char* said;
  };
  const Case cases[] = {
      {"fifo.conf", "not a plain file"},
      {"zero.conf", "not a plain file"},
      {"directory.conf", "not a plain file"},
      {"large.conf", "larger than 64 KiB"},
      {"junk.conf",
       "ignored what is not understood (lines 1, 2, 3, 4, 5 and 4360 more; line 1: \"volume = 0\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GuardedLoad load = loadInAChild(dir.path() / c.name, dir.path() / "said.txt");
    EXPECT_EQ(load.status, 0) << "-1: it hung";
    EXPECT_NE(load.said.find(c.said), std::string::npos) << load.said.substr(0, 300);
    EXPECT_EQ(load.said.find('\n'), load.said.size() - 1) << "not one line";
    EXPECT_LT(load.said.size(), 300u);
  }
}

// One window changes the aspect, another then the scaling: each writes only its own change over
// what the file holds, so neither undoes the other.
TEST(SettingsFile, TwoWindowsNeverUndoEachOther) {
  test::TempDir dir;
  const fs::path path = dir.path() / "karpo.conf";
  SettingsFile a(path), b(path);
  a.load();
  b.load();
  a.save(WindowSettings{2, false, Aspect::fourThree, Scaling::fit});
  b.save(WindowSettings{2, false, Aspect::square, Scaling::integer});
  b.save(WindowSettings{4, false, Aspect::square, Scaling::integer});
  a.save(WindowSettings{2, false, Aspect::fourThree, Scaling::fit});  // nothing changed: nothing written
  SettingsFile again(path);
  EXPECT_EQ(again.load(), (WindowSettings{4, false, Aspect::fourThree, Scaling::integer}));
}

// Another window holding the settings' lock: one that keeps writing its own changes is waited for,
// however long it goes on writing (a poll of the lock can miss every moment it is free); one that
// holds it and changes nothing is given up on after a while, the change kept for the run only.
TEST(SettingsFile, AWindowStillWritingIsWaitedForAndAStuckOneGivenUpOn) {
  struct Case {
    const char* what;
    bool writing;      // the holder rewrites the file every few milliseconds while it holds the lock
    bool changeSaved;  // the change reaches the file
  };
  for (const Case& c : {Case{"a window still writing", true, true}, Case{"a stuck holder", false, false}}) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path path = dir.path() / "karpo.conf";
    test::writeFile(path, "scale = 2\n");
    SettingsFile mine(path);
    mine.load();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      if (::write(ready[1], "x", 1) != 1) ::_exit(1);
      // Well past the two seconds a stuck holder is given.
      for (int i = 0; i < 70; ++i) {
        if (c.writing) test::writeFile(path, "scale = " + std::to_string(2 + i % 2) + "\n");
        ::usleep(40000);
      }
      ::_exit(0);  // the lock goes with the process
    }
    char x = 0;
    ASSERT_EQ(::read(ready[0], &x, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    mine.save(WindowSettings{2, false, Aspect::fourThree, Scaling::fit});
    int status = 0;
    ::waitpid(holder, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::readFile(path).find("aspect = 4:3") != std::string::npos, c.changeSaved)
        << test::readFile(path);
  }
}

// A change keeps the player's comments and other lines as they are, goes through a symbolic link into
// the file behind it, and keeps that file's permissions; a leftover "karpo.conf.new" link is never
// followed.
TEST(SettingsFile, AChangeKeepsTheFileItsLinkItsModeAndFollowsNoLeftover) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "config" / "karpo");
  fs::create_directories(dir.path() / "dotfiles");
  const fs::path path = dir.path() / "config" / "karpo" / "karpo.conf";
  const fs::path real = dir.path() / "dotfiles" / "karpo.conf";
  const std::string mine =
      "# my own settings\nscale = 3\n\n# the monitor of old\naspect = 1:1\ncolour = green\n";
  test::writeFile(real, mine);
  ::chmod(real.c_str(), 0600);
  fs::create_symlink("../../dotfiles/karpo.conf", path);
  const fs::path victim = dir.path() / "victim";
  test::writeFile(victim, "precious\n");
  fs::create_symlink(victim, path.string() + ".new");
  fs::create_symlink(victim, real.string() + ".new");

  ::testing::internal::CaptureStderr();
  SettingsFile file(path);
  EXPECT_EQ(file.load().scale, 3);
  file.save(WindowSettings{3, false, Aspect::fourThree, Scaling::fit});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("cannot"), std::string::npos) << said;

  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(test::readFile(real),
            "# my own settings\nscale = 3\n\n# the monitor of old\naspect = 4:3\ncolour = green\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(test::readFile(victim), "precious\n");
  EXPECT_TRUE(fs::is_symlink(path.string() + ".new"));
  // Nothing else is left beside the file.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path() / "dotfiles"))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"karpo.conf", "karpo.conf.new"}));
}

// A file that cannot be read is never replaced: it stays as it was, that is said once, and the change
// holds for the run.
TEST(SettingsFile, AFileThatCannotBeReadIsLeftAlone) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"too large", [](const fs::path& p) { test::writeFile(p, std::string(70000, '#')); }},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
      {"unreadable",
       [](const fs::path& p) {
         test::writeFile(p, "scale = 3\n");
         ::chmod(p.c_str(), 0200);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "unreadable" && ::geteuid() == 0) continue;  // root reads it all the same
    const fs::path path = dir.path() / (std::string(c.name) + ".conf");
    c.make(path);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    const std::string content = fs::is_regular_file(path) ? test::readFile(path) : "";
    ::testing::internal::CaptureStderr();
    SettingsFile file(path);
    file.load();
    file.save(WindowSettings{5, false, Aspect::square, Scaling::fit});
    file.save(WindowSettings{6, false, Aspect::square, Scaling::fit});
    const std::string said = ::testing::internal::GetCapturedStderr();
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (!content.empty()) {
      EXPECT_EQ(test::readFile(path), content);
    }
    EXPECT_EQ(file.remembered().scale, 6);
    const std::string told = "so they are not written; they are kept for this run only\n";
    const std::size_t at = said.find(told);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(told, at + 1), std::string::npos) << "said twice: " << said;
  }
}

}  // namespace
}  // namespace karpo

namespace karpo {
namespace {

// The player's keys and pad buttons in karpo.conf: read with the rest, a key given twice refused
// with a line saying which, a line not understood warned once and ignored, and the lines kept as
// the player wrote them when the window writes a change.
TEST(SettingsFile, ThePlayersKeysAreReadAKeyGivenTwiceRefusedAndABadLineWarnedOnce) {
  test::TempDir dir;
  const fs::path path = dir.path() / "karpo.conf";
  const std::string lines =
      "scale = 3\nkey.up = w\nkey.down = w\nkey.left = 5\npad.a = go-on\nkey.quit = escape\npad.q = quit\n";
  test::writeFile(path, lines);
  SettingsFile file(path);
  ::testing::internal::CaptureStderr();
  const WindowSettings settings = file.load();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(settings.scale, 3);
  const Controls& controls = settings.controls;
  EXPECT_EQ(controls.keyOf(Action::up), boundKeyFromName("w"));
  EXPECT_EQ(controls.keyOf(Action::down), boundKeyFromName("down")) << "refused: the key it had";
  EXPECT_EQ(controls.keyOf(Action::left), boundKeyFromName("left")) << "ignored: the key it had";
  EXPECT_EQ(controls.keyOf(Action::quit), boundKeyFromName("escape"));
  EXPECT_EQ(controls.actionOfButton(PadButton::a), Action::goOn);
  EXPECT_EQ(said, "karpo: " + path.string() +
                      ": ignored what is not understood (lines 4, 7; line 4: \"key.left = 5\")\n"
                      "karpo: " +
                      path.string() + ": key.down = w refused: w is already up's key; down keeps down\n");
  WindowSettings changed = settings;
  changed.scale = 5;
  file.save(changed);
  EXPECT_EQ(test::readFile(path), "scale = 5\n" + lines.substr(lines.find('\n') + 1));
}

}  // namespace
}  // namespace karpo
