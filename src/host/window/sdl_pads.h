// The window's gamepads: SDL's game controllers (its mapping database names their buttons after the
// standard layout), those plugged in at the start and any plugged in while the game runs. Their
// buttons and axes go to the player's input as numbers (host/shared/pad_input.h), which makes them
// the game's actions; a pad pulled out lets go of what it held, and the game goes on as it was.
//
// SDL looks for new pads only when it looks at its events, and while no pad is there its wait for
// an event sleeps on the window's events alone: a pad plugged in while a waiting screen sleeps
// would go unseen until a key. A thread of ours watches /dev/input and wakes the wait when a
// device comes or goes (and once more a moment later, when the device has been made readable).
#pragma once

#include <SDL.h>

#include <map>
#include <thread>

#include "host/shared/pad_input.h"
#include "host/shared/player_input.h"

namespace karpo {

class SdlPads {
 public:
  // Starts SDL's game controllers; without them (no joystick support) the window plays on with the
  // keyboard alone.
  SdlPads();
  ~SdlPads();  // closes the pads and stops SDL's game controllers
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;

  // One SDL event: a pad's (plugged in, pulled out, a button, an axis) is told to `input`, what it
  // gave into `out`, and gives true; any other gives false.
  bool handle(const SDL_Event& event, PlayerInput& input, double nowMs, PlayerInput::Out& out);

  static PadButton padButtonOf(SDL_GameControllerButton button);

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    PadState state;
  };
  void plugged(int deviceIndex, PlayerInput& input, double nowMs, PlayerInput::Out& out);

  bool started_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
  int devices_ = -1;        // inotify on /dev/input
  int stop_[2] = {-1, -1};  // written when the pads go
  std::thread watcher_;
};

}  // namespace karpo
