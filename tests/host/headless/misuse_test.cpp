// karpo met with what a careless or hostile user gives it: scripts of huge counts, closed standard
// descriptors, a recording aimed at the records file, bytes that are no text, outputs that fail.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/shared/base64.h"
#include "support/karpo_run.h"
#include "support/test_host.h"
#include "support/x_session.h"

namespace karpo {
namespace {

namespace fs = std::filesystem;
using test::Snapshot;

class Misuse : public ::testing::Test {
 protected:
  fs::path snap(const std::string& name) const { return test::snapshotPath(dir_.path(), name); }
  test::TempDir dir_;
};

// Two hundred lines of a million presses each: the queue holds two hundred runs of one key, not two
// hundred million keys.
TEST_F(Misuse, MillionsOfPressesTakeTheRoomOfTheirLines) {
  test::LockStepRun run(dir_.path());
  run.guardMemory(512 * 1024);  // a queue of every key passes this within a few million of them
  run.send("press 1");
  run.send("wait 50");
  ASSERT_TRUE(run.snapshot("floor"));
  const long before = run.memoryKb("VmHWM");
  for (int i = 0; i < 200; ++i) run.send("press right 1000000");
  ASSERT_TRUE(run.snapshot("queued")) << "the program grew past 512 MB";
  const long peak = run.memoryKb("VmHWM");
  ASSERT_GT(before, 0);
  // The game walks on the floor with the keys; a quit signal saves as ever.
  run.signal(SIGTERM);
  test::RunResult end = run.finish();
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_LT(peak - before, 8 * 1024) << "kB grown by queueing the keys";
#ifndef KARPO_SANITIZER_HEAP
  EXPECT_LT(peak, 50 * 1024) << "kB resident at the most";
#endif
}

// Standard descriptors that come closed are opened on /dev/null: a closed standard input is an empty
// script, and the game plays on as ever with standard output or error closed.
TEST_F(Misuse, ClosedStandardDescriptorsAreTakenAsEmpty) {
  const test::RunResult empty = test::runKarpo({"--headless", "--snapshot", "snapshots"}, dir_.path(), "");
  ASSERT_EQ(empty.status, 3) << empty.err;
  const std::string emptyText = Snapshot(snap("final")).textRows()[0];
  fs::remove_all(dir_.path() / "snapshots");

  const std::string script = "press 2\nwait 50\nsnapshot floor\npress q\n";
  test::writeFile(dir_.path() / "keys.txt", script);
  struct Case {
    std::vector<int> closed;
    bool scriptFile;  // --keys keys.txt; otherwise standard input
    int status;
  };
  for (const Case& c : {Case{{0}, false, 3}, Case{{0}, true, 0}, Case{{1}, true, 0}, Case{{2}, true, 0},
                        Case{{1, 2}, false, 0}, Case{{0, 1, 2}, true, 0}}) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    fs::remove_all(dir_.path() / "snapshots");
    fs::remove(dir_.path() / "karpo.dat");
    std::vector<std::string> args = {"--headless", "--snapshot", "snapshots"};
    if (c.scriptFile) args.insert(args.end(), {"--keys", "keys.txt"});
    test::StandardStreams streams;
    streams.closed = c.closed;
    const test::RunResult run = test::runKarpo(args, dir_.path(), c.scriptFile ? "" : script, streams);
    ASSERT_EQ(run.status, c.status) << run.err;
    if (c.status == 3) {
      EXPECT_EQ(Snapshot(snap("final")).textRows()[0], emptyText);
      continue;
    }
    EXPECT_EQ(Snapshot(snap("floor")).string("screen"), "floor");
    // Slot 2 played and saved: nothing but the slot went into the records file.
    const std::string records = test::readFile(dir_.path() / "karpo.dat");
    EXPECT_EQ(records.size(), 256u);
    EXPECT_EQ(records.substr(0, 128), std::string(128, '\0'));
  }
}

// --record onto the records file, a recording watched (--replay) or a script played (--keys) that is
// the records file, however it is spelled, is refused before anything is opened: the players'
// records stay as they were (and a missing records file stays missing).
TEST_F(Misuse, RecordingOntoTheRecordsFileIsAUsageError) {
  const fs::path dir = dir_.path();
  fs::create_directory(dir / "sub");
  fs::create_symlink("karpo.dat", dir / "link.keys");
  fs::create_symlink("link.keys", dir / "link-to-link.keys");
  fs::create_symlink(".", dir / "here");
  const std::string records = std::string(20, ' ') + "records of nine players";
  struct Case {
    std::string path;
    bool fileThere;  // karpo.dat exists
  };
  const Case cases[] = {
      {"karpo.dat", true},        {"./karpo.dat", true},
      {"sub/../karpo.dat", true}, {(dir / "karpo.dat").string(), true},
      {"link.keys", true},        {"link-to-link.keys", true},
      {"here/karpo.dat", true},   {"hard.keys", true},
      {"karpo.dat", false},       {"sub/../karpo.dat", false},
      {"link.keys", false},       {"here/karpo.dat", false},
  };
  const std::vector<std::vector<std::string>> ways = {
      {"--record"}, {"--records", "karpo.dat", "--replay"}, {"--headless", "--keys"}};
  for (const std::vector<std::string>& way : ways) {
    for (const Case& c : cases) {
      SCOPED_TRACE(way.front() + " " + c.path + (c.fileThere ? "" : ", no records file yet"));
      fs::remove(dir / "karpo.dat");
      fs::remove(dir / "hard.keys");
      if (c.fileThere) {
        test::writeFile(dir / "karpo.dat", records);
        fs::create_hard_link(dir / "karpo.dat", dir / "hard.keys");
      }
      std::vector<std::string> args = way;
      args.push_back(c.path);
      const test::RunResult run = test::runKarpo(args, dir);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find("names the records file"), std::string::npos) << run.err;
      if (c.fileThere) {
        EXPECT_EQ(test::readFile(dir / "karpo.dat"), records);
      } else {
        EXPECT_FALSE(fs::exists(dir / "karpo.dat"));
      }
    }
  }
}

// --record into the file a game is kept in for --resume (beside the records) would write one
// recording over the other: refused before anything is opened, however the file is spelled.
TEST_F(Misuse, ARecordingIntoTheResumeFileIsRefused) {
  test::TempDir& here = dir_;
  fs::create_directory(here.path() / "r");
  const std::vector<std::vector<std::string>> cases = {
      {"--record", "karpo.resume"},
      {"--record", "./r/../karpo.resume"},
      {"--records", "r/mine.dat", "--record", "r/mine.resume"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.back());
    const test::RunResult run = test::runKarpo(args, here.path());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("kept in for --resume"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(here.path() / "karpo.resume"));
  EXPECT_FALSE(fs::exists(here.path() / "r" / "mine.resume"));
}

// A key script that cannot be read, or breaks a rule of scripts, is said alike whichever way it comes
// in (watched with --replay, played with --headless --keys), with status 2 before any key plays; the
// line quotes no more than an excerpt of a long word.
TEST_F(Misuse, ABadKeyScriptIsSaidAlikeOnEveryWayIn) {
  const fs::path dir = dir_.path();
  fs::create_directory(dir / "folder");
  test::writeFile(dir / "word.keys", std::string(60000, 'x'));
  test::writeFile(dir / "long.keys", "wait 3000\ntype " + std::string(70000, 'a') + "\n");
  // Names Ann, then sets the clock after the first key: refused whole, nothing written.
  test::writeFile(dir / "late-clock.keys",
                  "clock 12:00:00.00\nwait 3000\npress 0\npress 1\ntype Ann\npress enter\nwait 500\n"
                  "clock 13:00:00.00\npress 1\n");
  test::writeFile(dir / "twice.keys", "records -\nrecords -\n");
  struct Case {
    const char* file;
    const char* said;  // what stderr holds
  };
  const Case cases[] = {
      {"missing.keys", "missing.keys: No such file or directory"},
      {"folder", "folder: Is a directory"},
      {"word.keys", "line 1: unknown command 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
      {"long.keys", "line 2: the line is too long"},
      {"twice.keys", "line 2: records comes only once"},
  };
  const std::vector<std::vector<std::string>> ways = {{"--records", "rec.dat", "--replay"},
                                                      {"--records", "rec.dat", "--headless", "--keys"}};
  for (const Case& c : cases) {
    std::string first;
    for (const std::vector<std::string>& way : ways) {
      SCOPED_TRACE(way.back() + " " + c.file);
      std::vector<std::string> args = way;
      args.push_back(c.file);
      const test::RunResult run = test::runKarpo(args, dir);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err.substr(0, 300);
      EXPECT_LT(run.err.size(), 300u);
      // Watching plays nothing of a bad recording; the runner plays a script as its lines come.
      if (way.back() == "--replay") {
        EXPECT_FALSE(fs::exists(dir / "rec.dat"));
      }
      fs::remove(dir / "rec.dat");
      if (first.empty()) first = run.err;
      EXPECT_EQ(run.err, first) << "the same words on every way in";
    }
  }
  // Watching checks every rule before the first key plays: the records stay unwritten.
  const test::RunResult late = test::runKarpo({"--replay", "late-clock.keys", "--records", "rec.dat"}, dir);
  EXPECT_EQ(late.status, 2) << late.err;
  EXPECT_NE(late.err.find("line 8: clock comes only before the first press, type or wait"), std::string::npos)
      << late.err;
  EXPECT_FALSE(fs::exists(dir / "rec.dat"));

  // --records with a recording that began with other records: refused as the runner refuses it.
  std::string slot(128, '\0');
  slot.replace(0, 20, std::string(17, ' ') + "Ann");
  test::writeFile(dir / "ann.keys",
                  "clock 12:00:00.00\nrecords " + encodeBase64(slot) + "\nwait 3000\npress q\n");
  const std::string mine = std::string(20, ' ') + "mine";
  test::writeFile(dir / "rec.dat", mine);
  for (const char* way : {"--replay", "--keys"}) {
    SCOPED_TRACE(way);
    const test::RunResult other =
        test::runKarpo(way == std::string("--keys")
                           ? std::vector<std::string>{"--headless", "--records", "rec.dat", way, "ann.keys"}
                           : std::vector<std::string>{"--records", "rec.dat", way, "ann.keys"},
                       dir);
    EXPECT_EQ(other.status, 2) << other.err;
    EXPECT_NE(other.err.find("rec.dat holds other records than the key script began with"), std::string::npos)
        << other.err;
    EXPECT_EQ(test::readFile(dir / "rec.dat"), mine);
  }
}

// A script from a pipe nobody has opened yet: a quit signal while the runner waits for the writer
// ends it in order, with the status of a quit.
TEST_F(Misuse, AQuitSignalWhileTheScriptsPipeWaitsForItsWriterIsAQuit) {
  const fs::path fifo = dir_.path() / "keys.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(120);
    ::execl(KARPO_BINARY, "karpo", "--headless", "--keys", "keys.fifo", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  // Until the runner sleeps in its open() of the pipe, waiting for a writer.
  const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
  const bool waiting = test::eventually([&] { return test::readFile(wchan) == "wait_for_partner"; }, 20000);
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(waiting) << "the runner never waited in open()";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

bool hasControlBytes(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

// A bad line's bytes reach the terminal escaped, whole, past a NUL; valid UTF-8 stays readable.
TEST_F(Misuse, BadScriptBytesAreShownEscaped) {
  struct Case {
    std::string line;
    std::string shown;  // what the message holds
  };
  const Case cases[] = {
      {"\x1b]0;owned\x07", "unknown command '\\x1B]0;owned\\x07'"},
      {std::string("jump\0after", 10), "unknown command 'jump\\x00after'"},
      {"press \xC2\x9B"
       "2J",
       "press: unknown key '\\xC2\\x9B2J'"},
      {"press \xFF\xFE", "press: unknown key '\\xFF\\xFE'"},
      {"跳ぶ\x7F", "unknown command '跳ぶ\\x7F'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const test::RunResult run = test::runScript("press 1\n" + c.line + "\n", dir_.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("line 2: " + c.shown + "\n"), std::string::npos) << run.err;
    EXPECT_FALSE(hasControlBytes(run.err)) << run.err;
  }
}

// A byte-order mark at the start of a script is no part of its first line.
TEST_F(Misuse, AByteOrderMarkStartsAScriptUnseen) {
  const test::RunResult run =
      test::runScript("\xEF\xBB\xBFpress 1\nwait 50\nsnapshot floor\npress q\n", dir_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Snapshot(snap("floor")).string("screen"), "floor");
  // Only at the start: elsewhere it is a character like any other, and refused.
  const test::RunResult later = test::runScript("press 1\n\xEF\xBB\xBFpress q\n", dir_.path());
  EXPECT_EQ(later.status, 2) << later.err;
}

// A snapshot name longer than a file name can be is a mistake in the script, not a file failure.
TEST_F(Misuse, ASnapshotNameTooLongForAFileIsAScriptError) {
  const std::string longest(255, 'n');
  const test::RunResult fits = test::runScript("snapshot " + longest + "\npress q\n", dir_.path());
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_TRUE(fs::exists(snap(longest) / "state.json"));
  const test::RunResult tooLong = test::runScript("snapshot " + longest + "n\npress q\n", dir_.path());
  EXPECT_EQ(tooLong.status, 2) << tooLong.err;
  EXPECT_NE(tooLong.err.find("line 1: snapshot: the name is longer than a file name can be"),
            std::string::npos)
      << tooLong.err;
}

// --help and --version whose output cannot be written end with status 1 and say why.
TEST_F(Misuse, AnUnwritableAnswerToHelpOrVersionIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const test::RunResult fine = test::runKarpo({option}, dir_.path());
    EXPECT_EQ(fine.status, 0) << fine.err;
    test::StandardStreams full;
    full.outputFile = "/dev/full";
    const test::RunResult run = test::runKarpo({option}, dir_.path(), "", full);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "karpo: standard output: No space left on device\n");
  }
}

// A moving picture that cannot be written is refused before the game starts, with the reason and
// status 1; one whose run ends before --from is not written, and says so.
TEST_F(Misuse, AnUnwritableMovingPictureIsAFailure) {
  fs::create_directory(dir_.path() / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string err;
    bool played;  // the game ran (its records file was made)
  };
  const Case cases[] = {
      {{"--gif", "missing/clip.gif"}, "karpo: --gif missing/clip.gif: No such file or directory\n", false},
      {{"--gif", "folder"}, "karpo: --gif folder: Is a directory\n", false},
      {{"--gif", "clip.gif", "--from", "60000"},
       "karpo: --gif clip.gif: the run ended 3000 ms into the game, before --from 60000\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    fs::remove(dir_.path() / "karpo.dat");
    const test::RunResult run =
        test::runScript("wait 3000\npress 0\npress 1\ntype Ann\npress enter\npress q\n", dir_.path(), c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(fs::exists(dir_.path() / "karpo.dat"), c.played);
    EXPECT_FALSE(fs::exists(dir_.path() / "clip.gif"));
    EXPECT_TRUE(fs::is_directory(dir_.path() / "folder"));
  }
  // Nothing of the temporary files is left behind.
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace karpo
