// Runs the built inbreed binary with arguments and standard input, and collects what it printed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace inbreed::testing {

struct BinaryRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Starts INBREED_BINARY with `arguments`, writes `input` to its standard input and closes it,
// and waits for it to end.
inline BinaryRun RunBinary(const std::vector<std::string>& arguments, const std::string& input) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  std::vector<std::string> words{INBREED_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0), ::dup2(out[1], 1), ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]), ::close(out[1]), ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  BinaryRun run;
  std::size_t written = 0;
  int inFd = in[1];
  if (input.empty()) ::close(inFd), inFd = -1;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    struct pollfd waits[3] = {{out[0], static_cast<short>(outOpen ? POLLIN : 0), 0},
                              {err[0], static_cast<short>(errOpen ? POLLIN : 0), 0},
                              {inFd, POLLOUT, 0}};
    if (::poll(waits, 3, 60000) <= 0) break;
    char buffer[65536];
    for (int k = 0; k < 2; ++k) {
      if (!(waits[k].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = ::read(waits[k].fd, buffer, sizeof buffer);
      if (n <= 0) (k == 0 ? outOpen : errOpen) = false;
      else (k == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
    }
    if (inFd >= 0 && (waits[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) ::close(inFd), inFd = -1;
    }
  }
  if (inFd >= 0) ::close(inFd);
  ::close(out[0]), ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace inbreed::testing
