// SDL's game controllers as the hosts' pads.
#include "host/window/sdl_pads.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace karpo {

namespace {

constexpr double kAxisRange = 32767;

double axisValue(Sint16 value) { return std::clamp(value / kAxisRange, -1.0, 1.0); }

// One of SDL's axes into the pad's state: the sticks as axes, the triggers as the standard layout's
// buttons, pressed past the dead zone.
void take(PadState& state, int axis, Sint16 value) {
  const double v = axisValue(value);
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: state.axes[0] = v; break;
    case SDL_CONTROLLER_AXIS_LEFTY: state.axes[1] = v; break;
    case SDL_CONTROLLER_AXIS_RIGHTX: state.axes[2] = v; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: state.axes[3] = v; break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: state[PadButton::leftTrigger] = v > kStickDeadZone; break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: state[PadButton::rightTrigger] = v > kStickDeadZone; break;
    default: break;
  }
}

// How long after a device came the wait is woken again: udev makes it readable meanwhile.
constexpr int kSecondLookMs = 1000;

void wakeTheWait() {
  SDL_Event event{};
  event.type = SDL_USEREVENT;  // the host takes whatever came after any wake
  SDL_PushEvent(&event);
}

// Until `stopFd` is written: a wake of SDL's wait for every change in /dev/input, and one more
// a moment after the last.
void watchDevices(int devicesFd, int stopFd) {
  pollfd fds[2] = {{devicesFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  bool secondLook = false;
  for (;;) {
    const int ready = ::poll(fds, 2, secondLook ? kSecondLookMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0) return;
    if (ready == 0) {
      secondLook = false;
      wakeTheWait();
      continue;
    }
    alignas(inotify_event) char buffer[4096];
    if (::read(devicesFd, buffer, sizeof buffer) <= 0) continue;
    secondLook = true;
    wakeTheWait();
  }
}

}  // namespace

PadButton SdlPads::padButtonOf(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::a;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::b;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::x;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::guide;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::leftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::rightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::leftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::rightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::dpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::dpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::dpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::dpadRight;
    default: return PadButton::guide;  // the paddles, the touchpad, the share button: as the guide
  }
}

SdlPads::SdlPads() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) return;
  devices_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (devices_ < 0) return;
  if (::inotify_add_watch(devices_, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB) < 0 ||
      ::pipe2(stop_, O_CLOEXEC) != 0)
    return;
  watcher_ = std::thread(watchDevices, devices_, stop_[0]);
}

SdlPads::~SdlPads() {
  if (watcher_.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_[1], &byte, 1);
    watcher_.join();
  }
  for (int fd : {devices_, stop_[0], stop_[1]})
    if (fd >= 0) ::close(fd);
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlPads::plugged(int deviceIndex, PlayerInput& input, double nowMs, PlayerInput::Out& out) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (pads_.count(id) != 0) {
    SDL_GameControllerClose(controller);  // opened already: SDL counts the openings
    return;
  }
  Pad& pad = pads_[id];
  pad.controller = controller;
  // What is held as it comes counts from now: SDL tells only of changes after the opening.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    const auto button = static_cast<SDL_GameControllerButton>(b);
    if (SDL_GameControllerGetButton(controller, button) != 0) pad.state[padButtonOf(button)] = true;
  }
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
    take(pad.state, a, SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a)));
  input.padChanged(id, pad.state, nowMs, out);
}

bool SdlPads::handle(const SDL_Event& event, PlayerInput& input, double nowMs, PlayerInput::Out& out) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: plugged(event.cdevice.which, input, nowMs, out); return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto found = pads_.find(event.cdevice.which);
      if (found == pads_.end()) return true;
      SDL_GameControllerClose(found->second.controller);
      pads_.erase(found);
      input.padRemoved(event.cdevice.which);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto found = pads_.find(event.cbutton.which);
      if (found == pads_.end()) return true;
      const PadButton button = padButtonOf(static_cast<SDL_GameControllerButton>(event.cbutton.button));
      found->second.state[button] = event.cbutton.state == SDL_PRESSED;
      input.padChanged(found->first, found->second.state, nowMs, out);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto found = pads_.find(event.caxis.which);
      if (found == pads_.end()) return true;
      PadState& state = found->second.state;
      take(state, event.caxis.axis, event.caxis.value);
      input.padChanged(found->first, state, nowMs, out);
      return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYHATMOTION:
    case SDL_JOYBALLMOTION: return true;  // the controllers' events say it all
    default: return false;
  }
}

}  // namespace karpo
