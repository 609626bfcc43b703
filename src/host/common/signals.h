// SIGTERM and SIGINT as a request to quit: the handlers only note the signal and write a byte to a
// pipe, so a poll() on that pipe ends a wait for the key script at once.
#pragma once

namespace karpo {

class QuitSignals {
 public:
  // Installs the handlers; the previous ones come back when the object goes.
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // True once SIGTERM or SIGINT has come.
  bool raised() const;
  // Becomes readable when a signal comes (-1 if the pipe could not be made).
  int fd() const;
};

}  // namespace karpo
