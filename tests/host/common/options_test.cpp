// The command line: what each option sets, and the usage errors.
#include <gtest/gtest.h>

#include "host/common/options.h"
#include "support/karpo_run.h"

namespace karpo {
namespace {

// Builds a C-style argument array around the given options. The program name goes in before any
// pointer is taken, because inserting moves the strings. The array ends in a null pointer that the
// count leaves out. The pointers refer to this function's own copy of args, so they last only
// until it returns.
std::optional<Options> parse(std::vector<std::string> args, std::string& error) {
  args.insert(args.begin(), "karpo");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parseOptions(static_cast<int>(args.size()), argv.data(), error);
}

TEST(Options, NoneMeansAWindowAtScaleTwo) {
  std::string error;
  auto o = parse({}, error);
  // Stops the test here on failure, since reading through an empty optional is undefined. The
  // parser's reason is printed.
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->headless || o->help || o->version || o->window.fullscreen);
  EXPECT_EQ(o->window.scale, 2);
  EXPECT_EQ(o->window.aspect, Aspect::square);
  EXPECT_EQ(o->window.recordFile, "");
}

TEST(Options, WindowOptionsAreTaken) {
  std::string error;
  // A value may follow as its own argument or after an equals sign; both forms are mixed here.
  auto o = parse({"--scale", "3", "--fullscreen", "--aspect=4:3", "--record", "run.keys"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->headless);
  EXPECT_EQ(o->window.scale, 3);
  EXPECT_TRUE(o->window.fullscreen);
  EXPECT_EQ(o->window.aspect, Aspect::fourThree);
  EXPECT_EQ(o->window.recordFile, "run.keys");
}

TEST(Options, HeadlessOptionsAreTakenInAnyOrder) {
  std::string error;
  // The headless options come before and after --headless itself, so whether they are allowed
  // cannot depend on order. A lone "-" is accepted as a value.
  auto o = parse({"--keys", "-", "--snapshot=out", "--headless", "--clock", "23:59:59.99"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->headlessRun.keysFile, "-");
  EXPECT_EQ(o->headlessRun.snapshotDir, "out");
  EXPECT_EQ(o->headlessRun.clock, "23:59:59.99");

  // With --headless alone, the remaining fields show their defaults.
  o = parse({"--headless"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->headlessRun.keysFile, "-");
  EXPECT_EQ(o->headlessRun.clock, "12:00:00.00");
  EXPECT_EQ(o->headlessRun.snapshotDir, "");
}

TEST(Options, UsageErrorsGiveAReason) {
  // In order: unknown or stray words, bad or missing values, a value given to a plain switch,
  // repeated options, window options mixed with --headless, headless options without it, then
  // missing values and impossible times.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"-x"},
      {"stray"},
      {"--scale"},
      {"--scale", "0"},
      {"--scale", "9"},
      {"--scale", "2x"},
      {"--scale", "-1"},
      {"--scale="},
      {"--aspect", "16:9"},
      {"--record"},
      {"--fullscreen=yes"},
      {"--scale", "2", "--scale", "3"},
      {"--headless", "--headless"},
      {"--headless", "--scale", "2"},
      {"--headless", "--fullscreen"},
      {"--headless", "--aspect", "1:1"},
      {"--record", "f", "--headless"},
      {"--keys", "k.txt"},
      {"--clock", "12:00:00.00"},
      {"--snapshot", "d"},
      {"--headless", "--keys"},
      {"--headless", "--keys", "--snapshot", "d"},
      {"--headless", "--clock", "25:00:00.00"},
      {"--headless", "--clock", "noon"},
  };
  for (const auto& args : cases) {
    std::string trace;
    for (const auto& a : args) trace += a + " ";
    SCOPED_TRACE(trace);
    // Declared inside the loop so that a message from an earlier case cannot pass the check for
    // this one.
    std::string error;
    EXPECT_FALSE(parse(args, error));
    EXPECT_FALSE(error.empty());
  }
}

// The real program: what goes to which stream, and the exit status.
TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  test::TempDir dir;
  test::RunResult help = test::runKarpo({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, usageText());
  // rfind with position 0 can only match at the very start, so a result of 0 means the text begins
  // with this prefix.
  EXPECT_EQ(help.out.rfind("usage: karpo", 0), 0u);
  EXPECT_EQ(help.err, "");

  test::RunResult version = test::runKarpo({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("karpo ", 0), 0u);
  EXPECT_EQ(version.out.back(), '\n');
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, AUsageErrorGivesTheReasonAndTheUsageOnStandardErrorWithStatusTwo) {
  test::TempDir dir;
  // The first list is spelled out as a vector because the element type cannot be deduced from
  // nested braces alone.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--frobnicate"}, {"--keys", "keys.txt"}, {"--headless", "--scale", "2"},
        {"--headless", "--clock", "12:00"}}) {
    SCOPED_TRACE(args[0]);
    test::RunResult run = test::runKarpo(args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The reason comes first, after the program's name, and the full usage text follows somewhere
    // after it.
    EXPECT_EQ(run.err.rfind("karpo: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(usageText()), std::string::npos) << run.err;
  }
  // Checked once after all four runs: a refused command line must not leave a data file in the
  // working directory.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "karpo.dat"));
}

}  // namespace
}  // namespace karpo
