// The signals that ask karpo to quit in order, saving what "q" would: SIGTERM, SIGINT, SIGHUP (a
// closed terminal, a logout) and SIGQUIT. The handlers only note the signal and write a byte to a
// pipe, so a poll() on that pipe ends a wait for the key script at once.
#pragma once

#include <signal.h>

#include <initializer_list>

namespace karpo {

class QuitSignals {
 public:
  // Installs the handlers for `signals` (all four unless told); the previous ones come back when the
  // object goes.
  explicit QuitSignals(std::initializer_list<int> signals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT});
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // True once one of the signals has come.
  bool raised() const;
  // Becomes readable when a signal comes (-1 if the pipe could not be made).
  int fd() const;
};

}  // namespace karpo
