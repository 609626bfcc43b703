// Running the real karpo program headless from a test, and reading what it wrote.
//
//   karpo::test::TempDir dir;                       // a fresh working directory, removed afterwards
//   auto run = karpo::test::runScript("press q\n", dir.path());
//   EXPECT_EQ(run.status, 0);
//   karpo::test::Snapshot shot(dir.path() / "snapshots" / "final");
//   EXPECT_EQ(shot.number("floor"), 1);
//   EXPECT_EQ(shot.textRow(20), "...");
//
// runScript writes the script to DIR/keys.txt and runs
//   karpo --headless --keys keys.txt --snapshot snapshots [extra arguments]
// with DIR as the current directory, so the records file is DIR/karpo.dat and snapshots land in
// DIR/snapshots/NAME/. For a game driven line by line through a pipe use LockStepRun.
//
// Only the standard library and POSIX are used here, so every test program can link it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace karpo::test {

// A fresh directory under the system's temporary directory; removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal number when a signal ended it
  std::string out;  // all of standard output
  std::string err;  // all of standard error
};

// Runs the karpo binary with `args` (not counting the program name) in `workDir`, feeding `input` to
// its standard input (then closing it); waits for it to end.
RunResult runKarpo(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::string& input = "");

// How a run's standard descriptors are set up beyond the pipes to the test.
struct StandardStreams {
  std::vector<int> closed;  // of 0, 1, 2: closed when the program starts
  std::string outputFile;   // not empty: standard output goes to this file (/dev/full, say)
  long fileSizeLimit = -1;  // 0 or more: the largest file the program may write (ulimit -f), in bytes
};

// runKarpo with the descriptors set up as `streams` says; a program still running after a minute
// is killed (its status then says so: 128 + SIGKILL).
RunResult runKarpo(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::string& input, const StandardStreams& streams);

// Writes `script` to workDir/keys.txt and runs
// karpo --headless --keys keys.txt --snapshot snapshots <extraArgs> in workDir.
RunResult runScript(const std::string& script, const std::filesystem::path& workDir,
                    const std::vector<std::string>& extraArgs = {});

// The path of one snapshot written by runScript or LockStepRun: workDir/snapshots/NAME.
std::filesystem::path snapshotPath(const std::filesystem::path& workDir, const std::string& name);

// A karpo --headless --snapshot snapshots [extraArgs] run whose key script is a pipe the test
// writes to line by line. The runner prints "snapshot NAME" after each snapshot is complete;
// waitForSnapshot reads standard output up to that line.
class LockStepRun {
 public:
  LockStepRun(const std::filesystem::path& workDir, const std::vector<std::string>& extraArgs = {});
  ~LockStepRun();  // kills the program if it is still running
  LockStepRun(const LockStepRun&) = delete;
  LockStepRun& operator=(const LockStepRun&) = delete;

  // Writes one script line (a line end is added).
  void send(const std::string& line);
  // Reads standard output until the line "snapshot NAME"; false when output ended first.
  bool waitForSnapshot(const std::string& name);
  // Sends "snapshot NAME" and waits for it to be written.
  bool snapshot(const std::string& name);
  // Closes the script: the runner sees its end.
  void closeScript();
  // Stops reading the program's standard output: its next write there fails (EPIPE).
  void closeOutput();
  void signal(int signalNumber);
  // From now on a wait for a snapshot kills the program (and comes back false) as soon as its
  // resident memory grows past `kb` kilobytes, so that a run gone wild cannot take the machine.
  void guardMemory(long kb) { memoryGuardKb_ = kb; }
  // A field of the running program's /proc/PID/status in kilobytes ("VmHWM": the most resident
  // memory it has had, "VmRSS": now); -1 when it cannot be read.
  long memoryKb(const std::string& field) const;
  // Closes the script if still open, waits for the program to end and gives its status
  // (as RunResult::status) with the rest of its output.
  RunResult finish();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  int errFromChild_ = -1;
  std::string outSeen_;  // standard output read so far
  std::string pending_;  // read but not yet matched against a snapshot line
  long memoryGuardKb_ = 0;
};

// Everything one snapshot directory holds, read at construction (throws std::runtime_error when a
// file is missing or malformed).
class Snapshot {
 public:
  explicit Snapshot(const std::filesystem::path& dir);

  // state.json fields. number() throws for a missing or non-number field, string() for a missing
  // or non-string one; bytes() decodes a string of hexadecimal bytes (lastKey, playerName).
  bool has(const std::string& field) const;
  double number(const std::string& field) const;
  std::string string(const std::string& field) const;
  std::string bytes(const std::string& field) const;

  // text.txt row 1..25, UTF-8, no line end; colours.txt row 1..25.
  const std::string& textRow(int row) const { return text_.at(row - 1); }
  const std::string& colourRow(int row) const { return colours_.at(row - 1); }
  const std::vector<std::string>& textRows() const { return text_; }
  // palette.txt: the 16 colour numbers 0..4095.
  const std::vector<int>& palette() const { return palette_; }
  // page0.pgm / page1.pgm: the colour index at (x, y).
  int pixel(int page, int x, int y) const;
  const std::vector<std::uint8_t>& page(int n) const { return pages_.at(n); }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  struct Value {
    bool isString = false;
    double number = 0;
    std::string text;
  };
  std::filesystem::path dir_;
  std::map<std::string, Value> fields_;
  std::vector<std::string> text_;
  std::vector<std::string> colours_;
  std::vector<int> palette_;
  std::vector<std::vector<std::uint8_t>> pages_;
};

// The whole content of a file (throws std::runtime_error when it cannot be read).
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

// The IEEE 754 double stored least significant byte first at `at` (the counts of a records slot).
double doubleAt(const std::string& bytes, std::size_t at);

// Width, height, bit depth and colour type from a PNG file's header (IHDR); throws when the file
// is not a PNG.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;  // 2 = RGB
};
PngHeader readPngHeader(const std::filesystem::path& path);

}  // namespace karpo::test
