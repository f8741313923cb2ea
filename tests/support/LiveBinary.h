// The built inbreed binary running while a test talks to it: answers are sent one at a time, its
// output is awaited, and it can be killed at any moment, as a power cut or `kill -9` would end it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace inbreed::testing {

class LiveBinary {
 public:
  explicit LiveBinary(const std::vector<std::string>& arguments = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    std::vector<std::string> words{INBREED_BINARY, "--line-mode"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(in[0], 0), ::dup2(out[1], 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      for (int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]), ::close(out[1]);
    input_ = in[1], output_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~LiveBinary() {
    if (child_ > 0 && status_ < 0) Kill();
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
  }
  LiveBinary(const LiveBinary&) = delete;
  LiveBinary& operator=(const LiveBinary&) = delete;

  // Sends one answer line.
  void Send(const std::string& line) {
    std::string text = line + "\n";
    for (std::size_t done = 0; done < text.size();) {
      ssize_t n = ::write(input_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads output until it holds `text` after what earlier waits consumed; false on timeout or end.
  bool WaitFor(const std::string& text, int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::size_t found = out_.find(text, seen_);
      if (found != std::string::npos) {
        seen_ = found + text.size();
        return true;
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      struct pollfd wait = {output_, POLLIN, 0};
      if (::poll(&wait, 1, left) <= 0) return false;
      char buffer[65536];
      ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      out_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Kills the program with SIGKILL and returns 128 + the signal, or its exit status if it had ended.
  int Kill() {
    ::kill(child_, SIGKILL);
    return Wait();
  }
  // Sends the program a signal.
  void Signal(int signal) { ::kill(child_, signal); }
  // Waits for the program to end; the exit status, or 128 + the signal that ended it.
  int Wait() {
    if (status_ < 0) {
      int status = 0;
      ::waitpid(child_, &status, 0);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_;
  }
  const std::string& output() const { return out_; }

 private:
  pid_t child_ = -1;
  int input_ = -1, output_ = -1;
  std::string out_;
  std::size_t seen_ = 0;
  int status_ = -1;
};

}  // namespace inbreed::testing
