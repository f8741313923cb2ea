// The busy machine: starts a number of processes that each keep one core busy with integer
// work, so that a benchmark can be timed with other work running beside it. Every process
// stops by itself when the given seconds have passed; stopping the program (a signal) stops
// them at once, and a process whose parent has gone stops too, so that none is left spinning.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Integer work on registers alone (no memory traffic that would measure something else),
// looking at the clock every few million steps.
[[noreturn]] void Spin(Clock::time_point end, pid_t parent) {
  std::uint64_t state = 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(getpid());
  while (Clock::now() < end && getppid() == parent) {
    for (int step = 0; step < (1 << 22); ++step) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
    }
    // Keeps the loop from being dropped as work whose result nobody reads.
    asm volatile("" : : "r"(state));
  }
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Keeps cores busy with spinning processes for a given time, for timing on a busy machine."};
  unsigned processes = 8;
  double seconds = 0;
  app.add_option("--processes", processes, "Processes to start, each keeping one core busy")
      ->check(CLI::Range(1u, 4096u));
  app.add_option("--seconds", seconds, "How long they spin before they stop by themselves")
      ->required()
      ->check([](const std::string& text) {
        return std::strtod(text.c_str(), nullptr) > 0 ? std::string() : std::string("must be more than 0");
      });
  CLI11_PARSE(app, argc, argv);

  // The stop signals are held back and taken by the waiting loop below, so that none can come
  // between a look and a wait; the spinning processes take them as they come.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, signal);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

  const pid_t parent = getpid();
  const Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<pid_t> children;
  for (unsigned k = 0; k < processes; ++k) {
    const pid_t child = fork();
    if (child < 0) {
      std::perror("busy: fork");
      break;
    }
    if (child == 0) {
      sigprocmask(SIG_UNBLOCK, &stopSignals, nullptr);
      // Killed with the parent even when the parent is killed outright (SIGKILL); the check of
      // the parent in the loop covers a parent that went before this line ran.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      Spin(end, parent);
    }
    children.push_back(child);
  }
  std::printf("busy: %zu processes for %g s:", children.size(), seconds);
  for (const pid_t child : children) std::printf(" %d", static_cast<int>(child));
  std::printf("\n");
  std::fflush(stdout);

  std::size_t running = children.size();
  bool stopped = false;
  while (running > 0) {
    while (running > 0 && waitpid(-1, nullptr, WNOHANG) > 0) --running;
    const timespec pause{0, 100'000'000};
    if (running > 0 && !stopped && sigtimedwait(&stopSignals, nullptr, &pause) > 0) {
      for (const pid_t child : children) kill(child, SIGKILL);
      stopped = true;
    }
    if (stopped && running > 0 && waitpid(-1, nullptr, 0) > 0) --running;
  }
  return children.size() == processes ? 0 : 1;
}
