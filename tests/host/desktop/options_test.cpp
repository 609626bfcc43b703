// The command line: what each option sets, and the usage errors.
#include <gtest/gtest.h>

#include "host/desktop/options.h"
#include "host/shared/clock_text.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

// Puts the program's name in front, as argv[0] stands in a real call, and hands parseOptions
// pointers into args' own strings. args is taken by value, so callers keep their lists unchanged.
// The strings end with this call, so whatever the returned Options keeps must be its own copy.
std::optional<Options> parse(std::vector<std::string> args, std::string& error) {
  // This has to come before the pointers are taken: inserting at the front moves the strings, and
  // a short string may hold its characters inside the object that moves.
  args.insert(args.begin(), "karpo");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The count comes from args, not argv, so the closing null pointer is left out of it:
  // parse({"-h"}) passes 2 with three pointers.
  return parseOptions(static_cast<int>(args.size()), argv.data(), error);
}

TEST(Options, NoneMeansAWindowAtScaleTwo) {
  std::string error;
  auto o = parse({}, error);
  // ASSERT, not EXPECT: an empty result has to end the test here, because the lines below
  // dereference it.
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->headless || o->help || o->version || o->window.fullscreen);
  EXPECT_EQ(o->window.scale, 2);
  EXPECT_EQ(o->window.aspect, Aspect::square);
  EXPECT_EQ(o->window.scaling, Scaling::fit);
  EXPECT_EQ(o->window.renderer, RendererChoice::automatic);
  EXPECT_EQ(o->window.recordFile, "");
}

TEST(Options, WindowOptionsAreTaken) {
  std::string error;
  // Both ways of giving a value stand in one line: --scale takes the next argument, --aspect=4:3
  // carries its value after the equals sign.
  auto o = parse({"--scale", "3", "--fullscreen", "--aspect=4:3", "--record", "run.keys"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->headless);
  EXPECT_EQ(o->window.scale, 3);
  EXPECT_TRUE(o->window.fullscreen);
  EXPECT_EQ(o->window.aspect, Aspect::fourThree);
  EXPECT_EQ(o->window.recordFile, "run.keys");

  // A row that leaves one of the two settings out expects its default, so {"--renderer=gpu"} still
  // wants Scaling::fit. The last row names the default renderer outright and gives the options in
  // the other order.
  const std::vector<std::pair<std::vector<std::string>, std::pair<Scaling, RendererChoice>>> drawing = {
      {{"--scaling", "integer"}, {Scaling::integer, RendererChoice::automatic}},
      {{"--scaling=fit", "--renderer", "software"}, {Scaling::fit, RendererChoice::software}},
      {{"--renderer=gpu"}, {Scaling::fit, RendererChoice::gpu}},
      {{"--renderer", "auto", "--scaling", "integer"}, {Scaling::integer, RendererChoice::automatic}},
  };
  for (const auto& [args, expected] : drawing) {
    // The whole result is replaced on each round, so a setting from the row before cannot carry
    // over. parse gets a copy of args, which is why args[0] below is still the option and not the
    // program's name.
    o = parse(args, error);
    ASSERT_TRUE(o) << error << " " << args[0];
    EXPECT_EQ(o->window.scaling, expected.first) << args[0];
    EXPECT_EQ(o->window.renderer, expected.second) << args[0];
  }
}

// The value alone cannot tell an option left out from one typed with its default: no arguments and
// "--scale 2" both give scale 2, and only scaleGiven differs. --record in the last row must set
// none of the three marks.
TEST(Options, TheCommandLinesOwnSettingsAreMarkedAsGiven) {
  struct Case {
    std::vector<std::string> args;
    bool scale, fullscreen, aspect;
  };
  const Case cases[] = {
      {{}, false, false, false},
      {{"--scale", "2"}, true, false, false},  // given, even when it is the default
      {{"--fullscreen"}, false, true, false},
      {{"--aspect", "1:1", "--record", "r.keys"}, false, false, true},
  };
  for (const Case& c : cases) {
    // The first row has no arguments, so args[0] may not be read there.
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    std::string error;
    auto o = parse(c.args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->window.scaleGiven, c.scale);
    EXPECT_EQ(o->window.fullscreenGiven, c.fullscreen);
    EXPECT_EQ(o->window.aspectGiven, c.aspect);
  }
}

// The window and the headless run each have a recordsFile with a default of its own: without the
// option the window's is empty, while the headless one already names karpo.dat.
TEST(Options, RecordsFileDesktopAndShortHelp) {
  std::string error;
  auto o = parse({"--records", "mine.dat", "--desktop"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->window.recordsFile, "mine.dat");
  EXPECT_TRUE(o->window.desktop);
  o = parse({}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->window.recordsFile, "");
  EXPECT_FALSE(o->window.desktop);
  EXPECT_EQ(o->headlessRun.recordsFile, "karpo.dat");
  o = parse({"--headless", "--records=other.dat"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->headlessRun.recordsFile, "other.dat");
  o = parse({"-h"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->help);
}

TEST(Options, HeadlessOptionsAreTakenInAnyOrder) {
  std::string error;
  // --keys and --snapshot come before the --headless they depend on, so that dependency can be
  // judged only once the whole line has been read. A lone "-" counts as a value, although it
  // begins with a dash.
  auto o = parse({"--keys", "-", "--snapshot=out", "--headless", "--clock", "23:59:59.99"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->headlessRun.keysFile, "-");
  EXPECT_EQ(o->headlessRun.snapshotDir, "out");
  // The clock is compared as text, which checks it down to the hundredths; this is the last moment
  // of the day that HH:MM:SS.CC can express.
  EXPECT_EQ(clockText(o->headlessRun.clock), "23:59:59.99");

  o = parse({"--headless"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->headlessRun.keysFile, "-");
  EXPECT_EQ(clockText(o->headlessRun.clock), "12:00:00.00");
  EXPECT_EQ(o->headlessRun.snapshotDir, "");
  EXPECT_EQ(o->headlessRun.gifFile, "");
}

// A missing --from means 0, but a missing --to stays nullopt, which is different from every
// number. 0 to 1 is the shortest part allowed, since the end must come after the start. 9000000000
// does not fit in 32 bits, so it shows that the times are kept in 64.
TEST(Options, AMovingPictureOfAPartOfTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::int64_t from;
    std::optional<std::int64_t> to;
  };
  for (const Case& c :
       {Case{{"--gif", "a.gif"}, 0, std::nullopt},
        Case{{"--gif=a.gif", "--from", "1500"}, 1500, std::nullopt},
        Case{{"--to=20000", "--gif", "a.gif"}, 0, 20000},
        Case{{"--gif", "a.gif", "--from", "0", "--to", "1"}, 0, 1},
        Case{{"--gif", "a.gif", "--from", "30000", "--to", "9000000000"}, 30000, 9000000000}}) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // --gif is refused without --headless, so the option is added here rather than repeated in
    // every row. c is const, hence the copy.
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--headless");
    std::string error;
    auto o = parse(args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->headlessRun.gifFile, "a.gif");
    EXPECT_EQ(o->headlessRun.gifFrom, c.from);
    EXPECT_EQ(o->headlessRun.gifTo, c.to);
  }
}

// The whole message is compared, so a change of wording in the parser has to be made in this table
// too.
TEST(Options, UsageErrorsGiveAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  // Neighbouring rows mark where a rule changes. 0 and 9 lie just outside --scale's 1 to 8. "-1"
  // after --scale is read as a bad value, but "--snapshot" after --keys means the value is
  // missing. "-h" and "--help" count as the same option. --to 5000 after --from 5000 is refused
  // because equal times leave nothing between them, and --to 0 fails in the same way against the
  // default start. The twenty nines exceed a 64-bit integer and are reported like any other bad
  // number.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unexpected argument '-x'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--scale"}, "--scale needs a value"},
      {{"--scale", "0"}, "--scale wants a whole number from 1 to 8, not '0'"},
      {{"--scale", "9"}, "--scale wants a whole number from 1 to 8, not '9'"},
      {{"--scale", "2x"}, "--scale wants a whole number from 1 to 8, not '2x'"},
      {{"--scale", "-1"}, "--scale wants a whole number from 1 to 8, not '-1'"},
      {{"--scale="}, "--scale needs a value"},
      {{"--aspect", "16:9"}, "--aspect wants 1:1 or 4:3, not '16:9'"},
      {{"--scaling", "smooth"}, "--scaling wants fit or integer, not 'smooth'"},
      {{"--scaling"}, "--scaling needs a value"},
      {{"--renderer", "opengl"}, "--renderer wants auto, gpu or software, not 'opengl'"},
      {{"--renderer", "fit"}, "--renderer wants auto, gpu or software, not 'fit'"},
      {{"--headless", "--scaling", "fit"}, "--scaling is for the window, not for --headless"},
      {{"--headless", "--renderer", "software"}, "--renderer is for the window, not for --headless"},
      {{"--record"}, "--record needs a value"},
      {{"--fullscreen=yes"}, "--fullscreen takes no value"},
      {{"--scale", "2", "--scale", "3"}, "--scale is given twice"},
      {{"--headless", "--headless"}, "--headless is given twice"},
      {{"--headless", "--scale", "2"}, "--scale is for the window, not for --headless"},
      {{"--headless", "--fullscreen"}, "--fullscreen is for the window, not for --headless"},
      {{"--headless", "--aspect", "1:1"}, "--aspect is for the window, not for --headless"},
      {{"--record", "f", "--headless"}, "--record is for the window, not for --headless"},
      {{"--keys", "k.txt"}, "--keys needs --headless"},
      {{"--clock", "12:00:00.00"}, "--clock needs --headless"},
      {{"--snapshot", "d"}, "--snapshot needs --headless"},
      {{"--headless", "--keys"}, "--keys needs a value"},
      {{"--headless", "--keys", "--snapshot", "d"}, "--keys needs a value"},
      {{"--headless", "--clock", "25:00:00.00"}, "--clock wants HH:MM:SS.CC, not '25:00:00.00'"},
      {{"--headless", "--clock", "noon"}, "--clock wants HH:MM:SS.CC, not 'noon'"},
      {{"--headless", "--desktop"}, "--desktop is for the window, not for --headless"},
      {{"--records"}, "--records needs a value"},
      {{"--desktop=yes"}, "--desktop takes no value"},
      {{"--resume", "--replay", "r.keys"},
       "--resume goes on with a game of your own; it cannot watch a recording with --replay"},
      {{"--headless", "--resume"}, "--resume is for the window, not for --headless"},
      {{"--resume=yes"}, "--resume takes no value"},
      {{"-h", "--help"}, "--help is given twice"},
      {{"-hh"}, "unexpected argument '-hh'"},
      {{"--gif", "a.gif"}, "--gif needs --headless"},
      {{"--headless", "--gif"}, "--gif needs a value"},
      {{"--headless", "--from", "10"}, "--from needs --gif"},
      {{"--headless", "--snapshot", "d", "--to", "10"}, "--to needs --gif"},
      {{"--headless", "--gif", "a.gif", "--from", "5000", "--to", "4000"},
       "--to 4000 must come after --from 5000"},
      {{"--headless", "--gif", "a.gif", "--from", "5000", "--to", "5000"},
       "--to 5000 must come after --from 5000"},
      {{"--headless", "--gif", "a.gif", "--to", "0"}, "--to 0 must come after --from 0"},
      {{"--headless", "--gif", "a.gif", "--from", "-5"},
       "--from wants milliseconds of game time (a whole number, 0 or more), not '-5'"},
      {{"--headless", "--gif", "a.gif", "--to", "+5"},
       "--to wants milliseconds of game time (a whole number, 0 or more), not '+5'"},
      {{"--headless", "--gif", "a.gif", "--from", "1.5"},
       "--from wants milliseconds of game time (a whole number, 0 or more), not '1.5'"},
      {{"--headless", "--gif", "a.gif", "--to", "soon"},
       "--to wants milliseconds of game time (a whole number, 0 or more), not 'soon'"},
      {{"--headless", "--gif", "a.gif", "--from", "99999999999999999999"},
       "--from wants milliseconds of game time (a whole number, 0 or more), not '99999999999999999999'"},
      {{"--headless", "--gif", "a.gif", "--from", "1", "--from", "2"}, "--from is given twice"},
      {{"--share"}, "--share needs a value"},
      {{"--site", "https://example.org/"}, "--site needs --share"},
      {{"--share", "a.keys", "--headless"}, "--headless plays a game; --share only makes a link"},
      {{"--scale", "2", "--share", "a.keys"}, "--scale plays a game; --share only makes a link"},
      {{"--share", "a.keys", "--replay", "b.keys"}, "--replay plays a game; --share only makes a link"},
      {{"--share", "a.keys", "--records", "r.dat"}, "--records plays a game; --share only makes a link"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    // A new string for each row, so that a reason left by the row before cannot pass for this
    // one's.
    std::string error;
    EXPECT_FALSE(parse(c.args, error));
    EXPECT_EQ(error, c.reason);
  }
}

// parseOptions only stores what was typed: game.keys does not have to exist, and a link given to
// --replay comes back unchanged in replayFile, just as a file name would.
TEST(Options, ALinkIsMadeWithoutAGame) {
  std::string error;
  auto o = parse({"--share", "game.keys"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->share.recordingFile, "game.keys");
  EXPECT_EQ(o->share.site, "");
  o = parse({"--site=https://example.org/karpo/", "--share", "game.keys"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->share.site, "https://example.org/karpo/");
  o = parse({"--replay", "https://example.org/karpo/#karpo1.AAAA"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->window.replayFile, "https://example.org/karpo/#karpo1.AAAA");
  EXPECT_EQ(o->share.recordingFile, "");
}

// The real program: what goes to which stream, and the exit status.
TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  // The program runs in this directory, so relative file names, its default karpo.dat among them,
  // end up here.
  test::TempDir dir;
  test::RunResult help = test::runKarpo({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usageText());
  // rfind with position 0 tries only the start of the text, so 0 means "begins with" and a
  // mismatch gives npos.
  EXPECT_EQ(help.out.rfind("usage: karpo", 0), 0u);
  EXPECT_EQ(help.err, "");

  test::RunResult version = test::runKarpo({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  // Only the name in front and the line end are checked, so a new version number does not break
  // the test.
  EXPECT_EQ(version.out.rfind("karpo ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
  EXPECT_EQ(version.err, "");

  test::RunResult shortHelp = test::runKarpo({"-h"}, dir.path());
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.out, usageText());
}

// The keys come from standard input, as "-" asks, and play far enough for a player's record to be
// saved.
TEST(CommandLine, AHeadlessRunKeepsTheRecordsWhereRecordsSays) {
  test::TempDir dir;
  test::RunResult run = test::runKarpo({"--headless", "--records", "elsewhere.dat", "--keys", "-"},
                                       dir.path(), "press 0\npress 3\ntype Ann\npress enter\npress q\n");
  EXPECT_EQ(run.status, 0) << run.err;
  // karpo.dat is the headless default, so its absence shows that --records replaces that name and
  // does not add a second file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "karpo.dat"));
  // 384 bytes end exactly with the third slot: saving slot 3 into a new file also brings the two
  // 128-byte slots before it into being.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "elsewhere.dat"), 3u * 128);
}

TEST(CommandLine, AUsageErrorGivesTheReasonAndWhereTheUsageIsOnStandardErrorWithStatusTwo) {
  test::TempDir dir;
  // The first row spells out its type because the list takes its element type from it; the plain
  // braces after it are converted to match.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--frobnicate"},
                                               {"--keys", "keys.txt"},
                                               {"--headless", "--scale", "2"},
                                               {"--headless", "--clock", "12:00"},
                                               {"--gif", "clip.gif", "--keys", "keys.txt"},
                                               {"--headless", "--gif", "clip.gif", "--to", "-1"}}) {
    SCOPED_TRACE(args[0]);
    test::RunResult run = test::runKarpo(args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    std::string error;
    EXPECT_FALSE(parse(args, error));
    // The reason comes from calling the parser directly on the same arguments, so only the prefix
    // and the hint line are spelled out here; the wording itself is checked in the table above.
    EXPECT_EQ(run.err, "karpo: " + error + "\ntry 'karpo --help'\n");
  }
  // All rows share one directory, so a single look after the loop covers them all: a refused
  // command line must stop before the records file or the named clip is created.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "karpo.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "clip.gif"));
}

}  // namespace
}  // namespace karpo
