// FOR TESTS ONLY: a virtual gamepad played from a FIFO (KARPO_TEST_PAD).
#include "host/window/test_pad.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "host/shared/controls.h"
#include "host/shared/printable.h"
#include "host/window/sdl_pads.h"

namespace karpo {

namespace {

// The SDL button of a standard layout's name.
int sdlButtonOf(const std::string& name) {
  // Goes through the game's own PadButton: the name gives one, then SDL's buttons are searched for
  // the first that maps to it. -1 for an unknown name or a button SDL has no match for.
  const std::optional<PadButton> button = padButtonFromName(name);
  if (!button) return -1;
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
    if (SdlPads::padButtonOf(static_cast<SDL_GameControllerButton>(b)) == *button) return b;
  return -1;
}

int sdlAxisOf(const std::string& name) {
  // The order is that of SDL's axis numbers, because the index found is returned as the axis:
  // "righty" gives 3, SDL_CONTROLLER_AXIS_RIGHTY.
  const char* names[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
    if (name == names[a]) return a;
  return -1;
}

}  // namespace

std::unique_ptr<TestPad> TestPad::fromEnvironment() {
  const char* path = std::getenv("KARPO_TEST_PAD");
  if (path == nullptr || *path == '\0') return nullptr;
  // Read and write: the FIFO never reads as ended while the test writes one line at a time.
  const int fifo = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fifo < 0) {
    sayOnStderr(std::string("KARPO_TEST_PAD: cannot open ") + path);
    return nullptr;
  }
  // An event type of its own lets handle() tell this pad's wake-ups from other events.
  const Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) {
    ::close(fifo);
    return nullptr;
  }
  return std::unique_ptr<TestPad>(new TestPad(fifo, type));
}

TestPad::TestPad(int fifo, Uint32 eventType) : fifo_(fifo), eventType_(eventType) {
  // Without the stop pipe the thread could not be told to end, so none is started.
  if (::pipe2(stop_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this] { read(); });
}

TestPad::~TestPad() {
  // The byte ends the thread's poll; the join must come before the descriptors are closed, as the
  // thread still uses them.
  if (thread_.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_[1], &byte, 1);
    thread_.join();
  }
  for (int fd : stop_)
    if (fd >= 0) ::close(fd);
  ::close(fifo_);
  if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
}

// The reading thread: whole lines into the queue, and an event that wakes the window's wait.
void TestPad::read() {
  pollfd fds[2] = {{fifo_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    char buffer[256];
    const ssize_t n = ::read(fifo_, buffer, sizeof buffer);
    // The FIFO is non-blocking: a read that finds nothing goes back to the poll.
    if (n <= 0) continue;
    partial_.append(buffer, static_cast<std::size_t>(n));
    bool any = false;
    // A read may end inside a line: "press a\nrel" queues "press a" and keeps "rel" until its rest
    // arrives. The lock guards the queue, which handle() empties on the window's side.
    for (std::size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
      const std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
      any = true;
    }
    if (any) {
      SDL_Event event{};
      event.type = eventType_;
      SDL_PushEvent(&event);
    }
  }
}

bool TestPad::handle(const SDL_Event& event) {
  if (event.type != eventType_) return false;
  // One event can stand for several lines, so the queue is emptied. The lock is dropped before a
  // line is carried out, leaving the reading thread free to add more.
  for (;;) {
    std::string line;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (lines_.empty()) break;
      line = std::move(lines_.front());
      lines_.pop_front();
    }
    carryOut(line);
    // Each line is a change of its own, even a press and a release read at once.
    SDL_JoystickUpdate();
  }
  return true;
}

void TestPad::carryOut(const std::string& line) {
  std::istringstream words(line);
  std::string command, name;
  double value = 0;
  // Words left out keep their defaults, so "axis leftx" centres the stick with 0.
  words >> command >> name >> value;
  if (command == "attach" && joystick_ == nullptr) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "karpo's test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) joystick_ = SDL_JoystickOpen(index);
    // A trigger at rest is at the low end of its axis, as a real one is.
    if (joystick_ != nullptr) {
      SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
      SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    }
    if (joystick_ == nullptr) sayOnStderr(std::string("KARPO_TEST_PAD: no virtual pad: ") + SDL_GetError());
  } else if (command == "detach" && joystick_ != nullptr) {
    // Taken before the close, after which the pointer is invalid. Detaching needs a device index,
    // and indexes shift as pads come and go, so the current one is found by this lasting id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  } else if ((command == "press" || command == "release") && joystick_ != nullptr) {
    const int button = sdlButtonOf(name);
    if (button >= 0) SDL_JoystickSetVirtualButton(joystick_, button, command == "press" ? 1 : 0);
  } else if (command == "axis" && joystick_ != nullptr) {
    // Values are clamped to -1..1 and scaled: 0.5 gives 16383, -1 gives -32767. For a trigger 0 is
    // therefore half pressed, and -1 is rest.
    const int axis = sdlAxisOf(name);
    if (axis >= 0)
      SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(std::clamp(value, -1.0, 1.0) * 32767));
  } else if (command != "press" && command != "release" && command != "axis" && command != "detach") {
    sayOnStderr("KARPO_TEST_PAD: not understood: " + line);
  }
}

}  // namespace karpo
