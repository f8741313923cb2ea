// Blocking the ending signals and reading them from a signalfd.
#include "services/SignalWatch.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "services/ServiceError.h"

namespace inbreed {

namespace {
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
  return set;
}
}  // namespace

SignalWatch::SignalWatch() {
  sigset_t set = EndingSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalWatch::~SignalWatch() {
  if (fd_ >= 0) close(fd_);
  sigset_t set = EndingSignals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int SignalWatch::Take() {
  if (fd_ < 0) return 0;
  signalfd_siginfo info;
  if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

void SignalWatch::EndIfSignalled() {
  if (int signal = Take()) throw ProgramEnd{128 + signal};
}

}  // namespace inbreed
