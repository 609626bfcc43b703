// The window tests' X server and tools; see x_session.h.
#include "support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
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

bool haveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  return false;
}

// ---------------------------------------------------------------- the server

XServer& XServer::instance() {
  static XServer server(kRootWidth, kRootHeight, true);
  return server;
}

XServer::XServer(int width, int height, bool testsOwn) {
  if (!haveProgram("Xvfb")) {
    failure_ = "Xvfb is not installed";
    return;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    failure_ = "pipe failed";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server goes with the test program, also when a time limit kills that one.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(fds[0]);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: by default the server starts itself over each time its last client leaves, and a
    // client that connects meanwhile (the next program of a test, an xdotool) is turned away.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes the display number it took once it listens.
  std::string number;
  pollfd waiting{fds[0], POLLIN, 0};
  while (::poll(&waiting, 1, 20000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    failure_ = "Xvfb did not start";
    return;
  }
  const std::string name = ":" + number;
  const char* before = std::getenv("DISPLAY");
  const std::string previous = before != nullptr ? before : "";
  ::setenv("DISPLAY", name.c_str(), 1);
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XAUTHORITY");
  // SDL's software renderer unless a test asks for another: on a bare X server the only GL is
  // Mesa's llvmpipe, slow to start and, under AddressSanitizer, prone to hang in its compiler.
  ::setenv("SDL_RENDER_DRIVER", "software", 0);
  const bool answers = eventually([] {
    int status = -1;
    runCommand("xdpyinfo >/dev/null 2>&1", &status);
    return status == 0;
  });
  if (!answers) {
    failure_ = "Xvfb " + name + " does not answer xdpyinfo";
    return;
  }
  display_ = name;
  // Only the first server is the tests' own; another one is for a test that asks for it.
  if (!testsOwn && !previous.empty()) ::setenv("DISPLAY", previous.c_str(), 1);
}

XServer::~XServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }
}

void XTest::SetUp() {
  XServer& server = XServer::instance();
  if (server.display().empty()) {
    if (server.failure() == "Xvfb is not installed") GTEST_SKIP() << "Xvfb is not installed";
    FAIL() << server.failure();
  }
  for (const char* tool : {"xdotool", "import", "convert", "xdpyinfo"})
    ASSERT_TRUE(haveProgram(tool)) << tool << " is needed by the window tests";
}

// ---------------------------------------------------------------- commands and pictures

std::string runCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status) *status = -1;
    return output;
  }
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int raw = ::pclose(pipe);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

bool xdotool(const std::string& arguments) {
  int status = -1;
  runCommand("timeout 20 xdotool " + arguments + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string windowTitle(unsigned long window) {
  std::string name = runCommand("timeout 20 xdotool getwindowname " + std::to_string(window));
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// libX11 is taken at run time, as SDL itself does, so the tests need no link to it.
namespace {

// A function of libX11, or nothing when the library or the function is not there.
template <typename Function>
Function symbol(void* library, const char* name) {
  return library != nullptr ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
}

// libX11 and the functions of it the tests use; ok() when the library and all of them were found.
struct X11 {
  void* const library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  const decltype(&XOpenDisplay) openDisplay = symbol<decltype(&XOpenDisplay)>(library, "XOpenDisplay");
  const decltype(&XInternAtom) internAtom = symbol<decltype(&XInternAtom)>(library, "XInternAtom");
  const decltype(&XSendEvent) sendEvent = symbol<decltype(&XSendEvent)>(library, "XSendEvent");
  const decltype(&XStringToKeysym) stringToKeysym =
      symbol<decltype(&XStringToKeysym)>(library, "XStringToKeysym");
  const decltype(&XKeysymToKeycode) keysymToKeycode =
      symbol<decltype(&XKeysymToKeycode)>(library, "XKeysymToKeycode");
  const decltype(&XDefaultRootWindow) rootWindow =
      symbol<decltype(&XDefaultRootWindow)>(library, "XDefaultRootWindow");
  const decltype(&XSync) sync = symbol<decltype(&XSync)>(library, "XSync");
  const decltype(&XCloseDisplay) closeDisplay = symbol<decltype(&XCloseDisplay)>(library, "XCloseDisplay");
  const decltype(&XCreateSimpleWindow) createSimpleWindow =
      symbol<decltype(&XCreateSimpleWindow)>(library, "XCreateSimpleWindow");
  const decltype(&XMapWindow) mapWindow = symbol<decltype(&XMapWindow)>(library, "XMapWindow");
  const decltype(&XUnmapWindow) unmapWindow = symbol<decltype(&XUnmapWindow)>(library, "XUnmapWindow");
  const decltype(&XDestroyWindow) destroyWindow =
      symbol<decltype(&XDestroyWindow)>(library, "XDestroyWindow");
  const decltype(&XGetWindowProperty) getWindowProperty =
      symbol<decltype(&XGetWindowProperty)>(library, "XGetWindowProperty");
  const decltype(&XGetWindowAttributes) getWindowAttributes =
      symbol<decltype(&XGetWindowAttributes)>(library, "XGetWindowAttributes");
  const decltype(&XTranslateCoordinates) translateCoordinates =
      symbol<decltype(&XTranslateCoordinates)>(library, "XTranslateCoordinates");
  const decltype(&XSetErrorHandler) setErrorHandler =
      symbol<decltype(&XSetErrorHandler)>(library, "XSetErrorHandler");
  const decltype(&XFree) free = symbol<decltype(&XFree)>(library, "XFree");

  X11() = default;
  ~X11() {
    if (library != nullptr) ::dlclose(library);
  }
  X11(const X11&) = delete;
  X11& operator=(const X11&) = delete;

  bool ok() const {
    return openDisplay && internAtom && sendEvent && stringToKeysym && keysymToKeycode && rootWindow &&
           sync && closeDisplay && createSimpleWindow && mapWindow && unmapWindow && destroyWindow &&
           getWindowProperty && getWindowAttributes && translateCoordinates && setErrorHandler && free;
  }

  // The frame's extents a window manager set on `window` (left, right, top, bottom), or nothing.
  std::optional<std::vector<long>> frameExtents(::Display* display, ::Window window) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::vector<long>> extents;
    if (getWindowProperty(display, window, internAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                          XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
      const long* values = reinterpret_cast<const long*>(data);  // 32-bit items come as longs
      extents.emplace(values, values + 4);
    }
    if (data != nullptr) free(data);
    return extents;
  }
};

// A window that goes away while it is being read gives an error, not the end of the test program.
int ignoreXError(::Display*, XErrorEvent*) { return 0; }

// `send` on a connection of its own to the display: what it returns, or false when libX11 or the
// display cannot be reached. Closing the connection flushes what was sent.
template <typename Send>
bool sendOnDisplay(Send send) {
  const X11 x11;
  if (!x11.ok()) return false;
  ::Display* display = x11.openDisplay(nullptr);
  if (display == nullptr) return false;
  const bool sent = send(x11, display);
  x11.closeDisplay(display);
  return sent;
}

// WM_DELETE_WINDOW for `window`, as a window manager's close button sends it.
XEvent closeMessage(const X11& x11, ::Display* display, unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x11.internAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x11.internAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  return event;
}

}  // namespace

bool pressCloseButton(unsigned long window) {
  return sendOnDisplay([&](const X11& x11, ::Display* display) {
    XEvent event = closeMessage(x11, display, window);
    return x11.sendEvent(display, window, False, NoEventMask, &event) != 0;
  });
}

bool pressKeys(unsigned long window, const std::string& keysym, bool shift, int times, bool thenClose) {
  return sendOnDisplay([&](const X11& x11, ::Display* display) {
    const unsigned key = x11.keysymToKeycode(display, x11.stringToKeysym(keysym.c_str()));
    const unsigned shiftKey = x11.keysymToKeycode(display, x11.stringToKeysym("Shift_L"));
    bool sent = key != 0 && shiftKey != 0;
    // Times a few milliseconds apart: a key let go and pressed again at the same time is what the
    // keyboard's repeat looks like.
    Time time = 1000;
    const auto keyEvent = [&](int type, unsigned code, unsigned state) {
      XEvent event{};
      event.xkey.type = type;
      event.xkey.display = display;
      event.xkey.window = window;
      event.xkey.root = x11.rootWindow(display);
      event.xkey.time = time += 5;
      event.xkey.x = event.xkey.y = 1;
      event.xkey.x_root = event.xkey.y_root = 1;
      event.xkey.state = state;
      event.xkey.keycode = code;
      event.xkey.same_screen = True;
      sent = sent && x11.sendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                                   &event) != 0;
    };
    for (int i = 0; i < times && sent; ++i) {
      if (shift) keyEvent(KeyPress, shiftKey, 0);
      keyEvent(KeyPress, key, shift ? ShiftMask : 0);
      keyEvent(KeyRelease, key, shift ? ShiftMask : 0);
      if (shift) keyEvent(KeyRelease, shiftKey, ShiftMask);
    }
    XEvent close = closeMessage(x11, display, window);
    if (thenClose) sent = sent && x11.sendEvent(display, window, False, NoEventMask, &close) != 0;
    x11.sync(display, False);
    return sent;
  });
}

std::optional<FramedWindow> framedWindow(unsigned long window) {
  std::optional<FramedWindow> framed;
  sendOnDisplay([&](const X11& x11, ::Display* display) {
    const XErrorHandler before = x11.setErrorHandler(ignoreXError);
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0, y = 0;
    const std::optional<std::vector<long>> extents = x11.frameExtents(display, window);
    if (extents && x11.getWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable &&
        x11.translateCoordinates(display, window, x11.rootWindow(display), 0, 0, &x, &y, &child) != 0) {
      const std::vector<long>& e = *extents;
      framed = FramedWindow{x,
                            y,
                            attributes.width,
                            attributes.height,
                            static_cast<int>(e[0]),
                            static_cast<int>(e[1]),
                            static_cast<int>(e[2]),
                            static_cast<int>(e[3])};
    }
    x11.sync(display, False);
    x11.setErrorHandler(before);
    return true;
  });
  return framed;
}

// ---------------------------------------------------------------- the window manager

WindowManager::WindowManager(const std::string& display) {
  if (!haveProgram("openbox")) {
    failure_ = "openbox is needed by the window tests (tools/setup.sh test installs it)";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::setenv("DISPLAY", display.c_str(), 1);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    const char* const config = "/etc/xdg/openbox/rc.xml";
    if (::access(config, R_OK) == 0)
      ::execlp("openbox", "openbox", "--sm-disable", "--config-file", config, static_cast<char*>(nullptr));
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Ready when a window given to it gets its frame. A window mapped while openbox is still starting
  // can go unseen, so the probe is mapped again each second until it is managed.
  const X11 x11;
  ::Display* connection = x11.ok() ? x11.openDisplay(display.c_str()) : nullptr;
  if (connection == nullptr) {
    failure_ = "cannot reach the X server " + display + " to see openbox start";
    return;
  }
  const ::Window probe =
      x11.createSimpleWindow(connection, x11.rootWindow(connection), 0, 0, 64, 64, 0, 0, 0);
  bool managed = false, gone = false;
  for (int waited = 0; waited <= 20000 && !managed && !gone; waited += 50) {
    if (waited % 1000 == 0) {
      x11.unmapWindow(connection, probe);
      x11.mapWindow(connection, probe);
    }
    x11.sync(connection, False);
    managed = x11.frameExtents(connection, probe).has_value();
    int raw = 0;
    gone = ::waitpid(pid_, &raw, WNOHANG) == pid_;
    if (!managed && !gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  x11.destroyWindow(connection, probe);
  x11.closeDisplay(connection);
  if (gone) {
    pid_ = -1;
    failure_ = "openbox ended as it started";
  } else if (!managed) {
    failure_ = "openbox gave no window a frame within 20 s";
  }
}

WindowManager::~WindowManager() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }
}

void xdotoolInBackground(const std::string& arguments) {
  runCommand("xdotool " + arguments + " >/dev/null 2>&1 &");
}

namespace {

// Binary PPM (P6, maxval 255) as imagemagick writes it.
Picture parsePpm(const std::string& data) {
  std::istringstream in(data);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  if (magic != "P6" || width <= 0 || height <= 0 || maxval != 255)
    throw std::runtime_error("not a picture imagemagick could give as PPM");
  in.get();
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height);
  std::string rgb(picture.pixels.size() * 3, '\0');
  if (!in.read(rgb.data(), static_cast<std::streamsize>(rgb.size()))) throw std::runtime_error("short PPM");
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[3 * i]) << 16 |
                                                   static_cast<unsigned char>(rgb[3 * i + 1]) << 8 |
                                                   static_cast<unsigned char>(rgb[3 * i + 2]));
  return picture;
}

}  // namespace

// The X tools get 20 s each: a server that stops answering fails the step that waited on it, with
// its message, instead of running into the test's time limit with none.
Picture screenshot() {
  return parsePpm(runCommand("timeout 20 import -window root -depth 8 ppm:- 2>/dev/null"));
}

Picture readPicture(const fs::path& file) {
  return parsePpm(runCommand("convert '" + file.string() + "' -depth 8 ppm:- 2>/dev/null"));
}

int frameCount(const fs::path& file) {
  return std::atoi(
      runCommand("identify -format '%n\\n' '" + file.string() + "' 2>/dev/null | head -n 1").c_str());
}

Picture readLastFrame(const fs::path& file) {
  return parsePpm(
      runCommand("convert '" + file.string() + "' -coalesce -delete 0--2 -depth 8 ppm:- 2>/dev/null"));
}

namespace {

// The screen pixel that shows source pixel i (of `length`) most purely when the picture is `size`
// long: the middle of its run in the picture repeated k times, k the smallest whole number that
// reaches `size`, taken down to `size` (at whole scales, the middle of its block).
int along(int i, int length, int size) {
  const int k = std::max(1, (size + length - 1) / length);
  const double u = k * i + (k - 1) / 2.0;
  return static_cast<int>(std::lround((u + 0.5) * size / (length * k) - 0.5));
}

}  // namespace

Picture sampleGamePicture(const Picture& screen, int left, int top, int width, int height) {
  Picture picture;
  picture.width = 640;
  picture.height = 400;
  picture.pixels.resize(640 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const int sx = left + along(x, 640, width), sy = top + along(y, 400, height);
      picture.pixels[y * 640 + x] =
          sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height ? screen.at(sx, sy) : 0xFFFFFFFFu;
    }
  return picture;
}

PictureDifference comparePictures(const Picture& a, const Picture& b) {
  PictureDifference difference;
  if (a.width != b.width || a.height != b.height) {
    difference.count = -1;
    difference.first = "sizes differ";
    return difference;
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.at(x, y) != b.at(x, y) && difference.count++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): %06X against %06X", x, y, a.at(x, y), b.at(x, y));
        difference.first = text;
      }
  return difference;
}

// ---------------------------------------------------------------- the program

WindowProgram::WindowProgram(const std::vector<std::string>& args, const fs::path& workDir,
                             const std::vector<std::string>& unset,
                             const std::map<std::string, std::string>& set, const std::string& errName)
    : errFile_(workDir / errName) {
  const std::string config = (workDir / "config").string();
  pid_ = ::fork();
  if (pid_ == 0) {
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    for (const std::string& name : unset) ::unsetenv(name.c_str());
    for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
    // In a sanitized build the window program's only leaks are the system libraries' own (D-Bus,
    // the X input method), left at exit: the game's leaks are looked for in the headless tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    const int devNull = ::open("/dev/null", O_RDWR);
    const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(err, 2);
    // The quit signals reach the program as a terminal would send them, whatever the test inherited.
    for (int number : {SIGINT, SIGHUP, SIGQUIT, SIGTERM}) ::signal(number, SIG_DFL);
    std::vector<char*> argv;
    std::string program = KARPO_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

WindowProgram::~WindowProgram() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int raw;
    ::waitpid(pid_, &raw, 0);
  }
}

unsigned long WindowProgram::waitForWindow() {
  const std::string found = runCommand("timeout 20 xdotool search --sync --onlyvisible --pid " +
                                       std::to_string(pid_) + " 2>/dev/null");
  return std::strtoul(found.c_str(), nullptr, 10);
}

WindowProgram::Geometry WindowProgram::geometry(unsigned long window) {
  Geometry g;
  std::istringstream lines(
      runCommand("timeout 20 xdotool getwindowgeometry --shell " + std::to_string(window)));
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

void WindowProgram::signal(int number) {
  if (pid_ > 0 && !status_) ::kill(pid_, number);
}

std::optional<int> WindowProgram::wait(int patienceMs) {
  if (status_) return status_;
  const bool ended = eventually(
      [&] {
        int raw;
        if (::waitpid(pid_, &raw, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return true;
      },
      patienceMs);
  return ended ? status_ : std::nullopt;
}

::testing::AssertionResult WindowProgram::endsWith(int status, int patienceMs) {
  const std::optional<int> ended = wait(patienceMs);
  if (ended == status) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (ended) {
    failure << "the program ended with status " << *ended << ", not " << status;
  } else {
    failure << "the program did not end within " << patienceMs << " ms (status " << status << " wanted)";
  }
  const std::string said = errorOutput();
  return failure << "; on stderr it said" << (said.empty() ? " nothing" : ":\n" + said);
}

std::string WindowProgram::errorOutput() const {
  std::ifstream in(errFile_, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace karpo::test
