// Running karpo headless from tests and reading its snapshots; see karpo_run.h.
#include "support/karpo_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef KARPO_BINARY
#error "KARPO_BINARY must name the karpo program"
#endif

namespace karpo::test {

namespace fs = std::filesystem;

namespace {

// Helpers here report trouble by throwing, so a bad file or a failed system call ends the test
// with its message; noreturn lets callers go on without a dummy value.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Takes the descriptor by reference and leaves -1 behind, the mark for "closed" that pump and
// LockStepRun test for; a second call then does nothing.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A pipe may take only part of the data, so the rest is offered again. The descriptor must be a
// blocking one: EAGAIN would count as a failure here.
void writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(std::string("write to karpo: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

// Reads once from fd into `into`; false at the end of the stream.
bool readSome(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal is no end of stream, so the read is tried again; a real read error is treated as
    // the end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
}

// Follows the shell's convention: an exit code as it is, a death by signal as 128 plus its number,
// so SIGKILL (9) gives 137.
int decodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Blocks until the child has ended and reaps it, so it may be called just once for a pid.
int waitFor(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) fail(std::string("waitpid: ") + std::strerror(errno));
  }
  return decodeStatus(raw);
}

// Starts karpo in workDir with three pipes; the parent's ends go to the three fds.
pid_t spawnKarpo(const std::vector<std::string>& args, const fs::path& workDir, int& toChild, int& fromChild,
                 int& errFromChild, const StandardStreams& streams = {}) {
  int in[2], out[2], err[2];
  // Close-on-exec leaves the program with only the copies dup2 makes on 0, 1 and 2. If it kept the
  // write end of its own input, it would not see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    fail("pipe failed");
  std::vector<std::string> argvText{KARPO_BINARY};
  argvText.insert(argvText.end(), args.begin(), args.end());
  // The pointers lead into argvText, which must stay unchanged until the exec. All of this is
  // built before the fork because allocating memory is not allowed in the child.
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string dir = workDir.string();
  int outputFile = -1;
  if (!streams.outputFile.empty()) {
    // Opened before the fork so that a failure can still be thrown to the test. Without O_CREAT
    // the file must exist already.
    outputFile = ::open(streams.outputFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (outputFile < 0) fail("cannot open " + streams.outputFile);
  }
  bool closes[3] = {false, false, false};
  for (int fd : streams.closed)
    if (fd >= 0 && fd <= 2) closes[fd] = true;

  pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Takes the place of the pipe on descriptor 1, so the parent reads an empty output that ends
    // once the program is running.
    if (outputFile >= 0) ::dup2(outputFile, 1);
    for (int fd = 0; fd <= 2; ++fd)
      if (closes[fd]) ::close(fd);
    // The limit survives the exec. 0 is a real limit, under which no file can grow; a negative
    // value sets none.
    if (streams.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(streams.fileSizeLimit),
                         static_cast<rlim_t>(streams.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Ignored signals stay ignored across an exec, so whatever the test process ignores is put
    // back to the default before the program starts.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int number : {SIGPIPE, SIGINT, SIGHUP, SIGQUIT, SIGTERM}) ::sigaction(number, &dfl, nullptr);
    // The directory changes before the exec, so a relative program path is looked up from workDir.
    // _exit keeps the child from flushing the parent's copied stdio buffers; 126 and 127 are the
    // shell's codes for a command that cannot be run or found.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (outputFile >= 0) ::close(outputFile);
  toChild = in[1];
  fromChild = out[0];
  errFromChild = err[0];
  return pid;
}

// Feeds `input` and collects both outputs until they end, without letting any pipe fill up.
// With `patienceMs` of 0 or more, gives up (false) when the outputs have not ended by then.
bool pump(int& toChild, const std::string& input, int& fromChild, std::string& out, int& errFromChild,
          std::string& err, int patienceMs = -1) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  std::size_t written = 0;
  // A blocking write could deadlock: the test waiting for room in the input pipe while the program
  // waits for room in an output pipe that nobody reads.
  if (toChild >= 0) ::fcntl(toChild, F_SETFL, ::fcntl(toChild, F_GETFL) | O_NONBLOCK);
  if (toChild >= 0 && input.empty()) closeFd(toChild);
  // Only the two outputs decide when the loop ends; input the program has not taken by then is
  // dropped.
  while (fromChild >= 0 || errFromChild >= 0) {
    pollfd fds[3];
    int n = 0;
    // The place of each descriptor in fds, or -1 once it is closed; places shift as streams end,
    // so they are worked out anew each round.
    int outAt = -1, errAt = -1, inAt = -1;
    if (fromChild >= 0) {
      outAt = n;
      fds[n++] = {fromChild, POLLIN, 0};
    }
    if (errFromChild >= 0) {
      errAt = n;
      fds[n++] = {errFromChild, POLLIN, 0};
    }
    if (toChild >= 0) {
      inAt = n;
      fds[n++] = {toChild, POLLOUT, 0};
    }
    // With a time limit, poll wakes at least every 100 ms so the clock is looked at even when the
    // program is silent.
    const int ready = ::poll(fds, static_cast<nfds_t>(n), patienceMs < 0 ? -1 : 100);
    if (ready < 0) {
      if (errno == EINTR) continue;
      fail("poll failed");
    }
    // Tested after output has arrived too, so a program that prints without end is also given up.
    // The outputs stay open for the caller to close.
    if (patienceMs >= 0 && std::chrono::steady_clock::now() > giveUp) {
      closeFd(toChild);
      return false;
    }
    // A hang-up counts as ready as well: the reads drain what is left in the pipe, and the one
    // that finds nothing closes it.
    if (outAt >= 0 && fds[outAt].revents && !readSome(fromChild, out)) closeFd(fromChild);
    if (errAt >= 0 && fds[errAt].revents && !readSome(errFromChild, err)) closeFd(errFromChild);
    if (inAt >= 0 && fds[inAt].revents) {
      // The program has closed its input. Writing now would raise SIGPIPE in the test process, so
      // the rest of the input is given up.
      if (fds[inAt].revents & (POLLERR | POLLHUP)) {
        closeFd(toChild);
      } else {
        // Takes as much as fits; on EAGAIN or EINTR nothing is counted and the same bytes are
        // offered in the next round.
        ssize_t w = ::write(toChild, input.data() + written, input.size() - written);
        if (w > 0)
          written += static_cast<std::size_t>(w);
        else if (w < 0 && errno != EAGAIN && errno != EINTR)
          closeFd(toChild);
        // Closing after the last byte is what tells the program its input has ended.
        if (written == input.size()) closeFd(toChild);
      }
    }
  }
  closeFd(toChild);
  return true;
}

// A small reader for the flat JSON object of state.json.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  // Calls put(key, isString, number, text) for each member in file order: {"floor": 2} gives
  // put("floor", false, 2.0, ""). An empty object gives no call, and text after the closing brace
  // is not looked at.
  template <class Put>
  void readObject(Put put) {
    skip();
    expect('{');
    skip();
    if (peek() == '}') {
      ++i_;
      return;
    }
    for (;;) {
      skip();
      std::string key = readString();
      skip();
      expect(':');
      skip();
      if (peek() == '"') {
        put(key, true, 0.0, readString());
      } else {
        // Collects the run of characters a number can hold and leaves its value to strtod. An
        // empty run means true, null or a nested value, which this reader refuses.
        std::size_t start = i_;
        while (i_ < s_.size() && std::strchr("+-0123456789.eE", s_[i_]) != nullptr) ++i_;
        if (start == i_) fail("state.json: a value that is neither a number nor a string");
        put(key, false, std::strtod(s_.substr(start, i_ - start).c_str(), nullptr), "");
      }
      skip();
      if (peek() == ',') {
        ++i_;
        continue;
      }
      expect('}');
      return;
    }
  }

 private:
  // Past the end this gives a zero character, so expect fails with a message instead of reading
  // beyond the text.
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void skip() {
    while (i_ < s_.size() && std::strchr(" \t\r\n", s_[i_]) != nullptr) ++i_;
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("state.json: expected '") + c + "'");
    ++i_;
  }
  std::string readString() {
    expect('"');
    std::string out;
    while (peek() != '"') {
      if (i_ >= s_.size()) fail("state.json: unterminated string");
      char c = s_[i_++];
      if (c == '\\') {
        char e = s_[i_++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case 'u': {
            unsigned code = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
            i_ += 4;
            if (code < 0x80)
              out += static_cast<char>(code);
            else
              fail("state.json: non-ASCII escape");
            break;
          }
          // A quote, backslash or slash after the backslash stands for itself.
          default: out += e;
        }
      } else {
        out += c;
      }
    }
    ++i_;
    return out;
  }

  // Only a reference, so the text must outlive the reader. A temporary will do when readObject is
  // called in the same expression, as Snapshot does.
  const std::string& s_;
  std::size_t i_ = 0;
};

// Lines come without their line ends, and an empty file gives none. Insisting on a final line end
// catches a file that was cut short.
std::vector<std::string> readLines(const fs::path& path) {
  std::string text = readFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) fail(path.string() + ": the last line has no line end");
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::uint8_t> readPgm(const fs::path& path) {
  std::string data = readFile(path);
  std::istringstream head(data);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  head >> magic >> width >> height >> maxval;
  if (!head || magic != "P5" || width != 640 || height != 400 || maxval != 15)
    fail(path.string() + ": not a 640 x 400 P5 picture with maxval 15");
  // For "P5\n640 400\n15\n" the stream stops at 13, the pixels start at 14, and the file must be
  // 256014 bytes long.
  std::size_t start = static_cast<std::size_t>(head.tellg()) + 1;  // one blank after maxval
  if (data.size() != start + 640u * 400u) fail(path.string() + ": wrong pixel data size");
  return std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(start), data.end());
}

}  // namespace

// ---------------------------------------------------------------------------------------- files

double doubleAt(const std::string& bytes, std::size_t at) {
  // Builds the value from the highest byte down, so the little-endian bytes read alike on any
  // machine: six zero bytes, then F0 3F, give 0x3FF0000000000000, which is 1.0. Eight bytes must
  // be there from `at` on; nothing checks it.
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes[at + i]);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) fail("cannot write " + path.string());
}

PngHeader readPngHeader(const fs::path& path) {
  std::string data = readFile(path);
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // 33 bytes are the 8 of the signature plus the whole IHDR chunk: length 4, type 4, data 13,
  // checksum 4. With that size assured, the fixed offsets below stay inside the data.
  if (data.size() < 33 || data.compare(0, 8, kSignature, 8) != 0 || data.compare(12, 4, "IHDR") != 0)
    fail(path.string() + ": not a PNG file");
  // PNG numbers are big-endian: 00 00 02 80 is 640. The unsigned char cast keeps a byte such as
  // 0x80 from being sign-extended over the others.
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3]));
  };
  PngHeader header;
  header.width = be32(16);
  header.height = be32(20);
  header.bitDepth = static_cast<unsigned char>(data[24]);
  header.colourType = static_cast<unsigned char>(data[25]);
  return header;
}

// ------------------------------------------------------------------------------------- TempDir

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the pattern itself becomes the path of the new
  // directory.
  std::string pattern = (fs::temp_directory_path() / "karpo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code does not report a failed removal by throwing, which in a
  // destructor would end the test program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// ---------------------------------------------------------------------------------------- runs

RunResult runKarpo(const std::vector<std::string>& args, const fs::path& workDir, const std::string& input) {
  int toChild, fromChild, errFromChild;
  pid_t pid = spawnKarpo(args, workDir, toChild, fromChild, errFromChild);
  RunResult result;
  // The outputs must be drained before the wait: a program stuck on a full pipe would not end.
  // This overload sets no time limit.
  pump(toChild, input, fromChild, result.out, errFromChild, result.err);
  result.status = waitFor(pid);
  return result;
}

RunResult runKarpo(const std::vector<std::string>& args, const fs::path& workDir, const std::string& input,
                   const StandardStreams& streams) {
  constexpr int kPatienceMs = 60000;
  int toChild, fromChild, errFromChild;
  pid_t pid = spawnKarpo(args, workDir, toChild, fromChild, errFromChild, streams);
  RunResult result;
  if (!pump(toChild, input, fromChild, result.out, errFromChild, result.err, kPatienceMs)) {
    ::kill(pid, SIGKILL);
    result.err += "[still running after a minute: killed]";
  }
  // After a timeout pump leaves these open; after a normal end they are already -1 and nothing
  // happens.
  closeFd(fromChild);
  closeFd(errFromChild);
  result.status = waitFor(pid);
  return result;
}

RunResult runScript(const std::string& script, const fs::path& workDir,
                    const std::vector<std::string>& extraArgs) {
  writeFile(workDir / "keys.txt", script);
  // The names are relative because the program runs with workDir as its current directory.
  std::vector<std::string> args{"--headless", "--keys", "keys.txt", "--snapshot", "snapshots"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return runKarpo(args, workDir);
}

fs::path snapshotPath(const fs::path& workDir, const std::string& name) {
  return workDir / "snapshots" / name;
}

LockStepRun::LockStepRun(const fs::path& workDir, const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args{"--headless", "--snapshot", "snapshots"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  pid_ = spawnKarpo(args, workDir, toChild_, fromChild_, errFromChild_);
}

// SIGKILL cannot be caught, so the wait that follows does not hang on a stubborn program. After
// finish the pid is -1 and nothing is signalled.
LockStepRun::~LockStepRun() {
  closeFd(toChild_);
  closeFd(fromChild_);
  closeFd(errFromChild_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int raw;
    ::waitpid(pid_, &raw, 0);
  }
}

void LockStepRun::send(const std::string& line) {
  if (toChild_ < 0) fail("the script is already closed");
  // A program that has ended makes the write fail with EPIPE rather than kill the test.
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  // Signal handling belongs to the whole process, so the old action is put back on both ways out.
  try {
    writeAll(toChild_, line + "\n");
  } catch (...) {
    ::sigaction(SIGPIPE, &old, nullptr);
    throw;
  }
  ::sigaction(SIGPIPE, &old, nullptr);
}

// Lines before the wanted one are dropped from pending_, so snapshots must be awaited in the order
// they are printed. A line still incomplete stays there for the next read.
bool LockStepRun::waitForSnapshot(const std::string& name) {
  const std::string wanted = "snapshot " + name;
  for (;;) {
    std::size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (line == wanted) return true;
    }
    if (fromChild_ < 0) return false;
    // With a guard set, each 2 ms of silence is used to check the program's resident memory, and
    // exceeding the guard kills it. pid_ is kept, so finish or the destructor still reaps it.
    if (memoryGuardKb_ > 0) {
      pollfd fd{fromChild_, POLLIN, 0};
      if (::poll(&fd, 1, 2) == 0) {
        if (memoryKb("VmRSS") > memoryGuardKb_) {
          ::kill(pid_, SIGKILL);
          return false;
        }
        continue;
      }
    }
    std::string more;
    if (!readSome(fromChild_, more)) {
      closeFd(fromChild_);
      return false;
    }
    outSeen_ += more;
    pending_ += more;
  }
}

long LockStepRun::memoryKb(const std::string& field) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The search from position 0 tests only the start of the line. For "VmRSS:   1234 kB" strtol
    // skips the blanks and stops before the unit, giving 1234.
    if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return -1;
}

bool LockStepRun::snapshot(const std::string& name) {
  send("snapshot " + name);
  return waitForSnapshot(name);
}

void LockStepRun::closeScript() { closeFd(toChild_); }

void LockStepRun::closeOutput() { closeFd(fromChild_); }

void LockStepRun::signal(int signalNumber) {
  if (pid_ > 0) ::kill(pid_, signalNumber);
}

RunResult LockStepRun::finish() {
  RunResult result;
  std::string rest;
  // The empty input makes pump close the script first, which lets a program waiting for more lines
  // come to its end.
  pump(toChild_, "", fromChild_, rest, errFromChild_, result.err);
  // outSeen_ holds what waitForSnapshot has read, dropped lines included, so the result is the
  // whole output from the start.
  result.out = outSeen_ + rest;
  result.status = waitFor(pid_);
  pid_ = -1;
  return result;
}

// ------------------------------------------------------------------------------------ Snapshot

Snapshot::Snapshot(const fs::path& dir) : dir_(dir) {
  JsonReader(readFile(dir / "state.json"))
      .readObject([this](const std::string& key, bool isString, double number, std::string text) {
        fields_[key] = Value{isString, number, std::move(text)};
      });
  text_ = readLines(dir / "text.txt");
  colours_ = readLines(dir / "colours.txt");
  if (text_.size() != 25 || colours_.size() != 25) fail(dir.string() + ": text or colours not 25 rows");
  for (const std::string& line : readLines(dir / "palette.txt")) {
    std::istringstream in(line);
    int index = -1;
    std::string rgb;
    in >> index >> rgb;
    // Each line's index must equal the number of colours read so far, so the lines run from 0
    // without gaps. The colour is three hexadecimal digits kept as one number: "f80" becomes
    // 0xf80.
    if (index != static_cast<int>(palette_.size()) || rgb.size() != 3)
      fail(dir.string() + "/palette.txt: bad line '" + line + "'");
    palette_.push_back(static_cast<int>(std::stoul(rgb, nullptr, 16)));
  }
  if (palette_.size() != 16) fail(dir.string() + "/palette.txt: not 16 lines");
  pages_.push_back(readPgm(dir / "page0.pgm"));
  pages_.push_back(readPgm(dir / "page1.pgm"));
}

bool Snapshot::has(const std::string& field) const { return fields_.contains(field); }

double Snapshot::number(const std::string& field) const {
  auto it = fields_.find(field);
  // A field of the other type fails just like a missing one, so a misspelt name cannot pass as 0.
  if (it == fields_.end() || it->second.isString) fail("state.json: no number field " + field);
  return it->second.number;
}

std::string Snapshot::string(const std::string& field) const {
  auto it = fields_.find(field);
  if (it == fields_.end() || !it->second.isString) fail("state.json: no string field " + field);
  return it->second.text;
}

std::string Snapshot::bytes(const std::string& field) const {
  std::string hex = string(field);
  // Two digits make a byte: "8140" gives 0x81 and 0x40.
  if (hex.size() % 2 != 0) fail("state.json: odd hexadecimal field " + field);
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    out += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
  return out;
}

int Snapshot::pixel(int page, int x, int y) const {
  // Rows lie one after another, 640 bytes each. Only the final index is range-checked, so x must
  // be 0 to 639: (640, 0) would read pixel (0, 1).
  return pages_.at(page).at(static_cast<std::size_t>(y) * 640 + x);
}

}  // namespace karpo::test
