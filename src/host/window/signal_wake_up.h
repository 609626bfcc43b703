// SDL ends its wait for an event only for an event, or for the signals it turns into one itself
// (SIGTERM, SIGINT). A hang-up or SIGQUIT coming while the game sleeps until a key would wait for
// the next key or the next move of the mouse, and a logout that follows with SIGKILL would lose
// the running game. A thread of ours waits on the quit signals' pipe and pushes an event that ends
// the wait; the window then quits in order as for the close button.
#pragma once

#include <thread>

namespace karpo {

class SignalWakeUp {
 public:
  // `signalFd` becomes readable when a signal comes (QuitSignals::fd); nothing is done without one.
  explicit SignalWakeUp(int signalFd);
  ~SignalWakeUp();
  SignalWakeUp(const SignalWakeUp&) = delete;
  SignalWakeUp& operator=(const SignalWakeUp&) = delete;

 private:
  int stop_[2] = {-1, -1};  // written when the object goes
  std::thread thread_;
};

}  // namespace karpo
