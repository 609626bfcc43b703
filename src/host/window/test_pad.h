// FOR TESTS ONLY, off unless the environment asks for it: KARPO_TEST_PAD=FIFO gives the window a
// gamepad made of SDL's virtual joystick, played by the lines a test writes into the named FIFO
// (no hardware; a virtual joystick can only be attached from inside the process that reads it):
//
//   attach                 plug the pad in (SDL then tells of a new game controller)
//   detach                 pull it out
//   press a / release a    a button, by the names of host/shared/controls.h ("dpad-up", "start")
//   axis leftx -1          an axis (leftx, lefty, rightx, righty, lefttrigger, righttrigger), -1 to 1
//
// Nothing of it is built into what the player meets: with the variable unset the window never
// looks at it.
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace karpo {

class TestPad {
 public:
  // Nothing unless KARPO_TEST_PAD names a FIFO that can be opened.
  static std::unique_ptr<TestPad> fromEnvironment();
  ~TestPad();
  TestPad(const TestPad&) = delete;
  TestPad& operator=(const TestPad&) = delete;

  // One SDL event: the FIFO's lines that came (carried out, in order) give true.
  bool handle(const SDL_Event& event);

 private:
  TestPad(int fifo, Uint32 eventType);
  void read();
  void carryOut(const std::string& line);

  int fifo_ = -1;
  int stop_[2] = {-1, -1};
  Uint32 eventType_ = 0;
  std::mutex mutex_;
  std::deque<std::string> lines_;  // read, not yet carried out
  std::string partial_;            // the start of a line not ended yet (the reading thread's)
  SDL_Joystick* joystick_ = nullptr;
  std::thread thread_;
};

}  // namespace karpo
