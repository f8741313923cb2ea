// Turns the signals that end the program (interrupt, terminate, hang-up, quit) into readable events,
// so that a terminal waiting for a key can end the program in order: files closed, terminal restored.
#pragma once

namespace inbreed {

class SignalWatch {
 public:
  SignalWatch();  // blocks the signals and opens a descriptor that becomes readable when one arrives
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int fd() const { return fd_; }
  // The signal that arrived (consuming it), or 0 when none is pending.
  int Take();
  // Throws ProgramEnd with the status 128 + the signal when one is pending.
  void EndIfSignalled();

 private:
  int fd_ = -1;
};

}  // namespace inbreed
