// The built inbreed binary on a pseudo-terminal of its own, driven step by step: keys typed,
// output awaited, the window resized, and the exit status collected.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace inbreed::testing {

class PtySession {
 public:
  PtySession(int columns, int lines, const std::vector<std::string>& arguments) {
    struct winsize size = Size(columns, lines);
    std::vector<std::string> words{INBREED_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    child_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      ::setenv("TERM", "xterm", 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~PtySession() {
    if (child_ > 0 && status_ < 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads until `text` has appeared after everything seen before this call; false after 10 s.
  bool WaitFor(const std::string& text) {
    std::size_t from = seen_;
    for (;;) {
      std::size_t found = output_.find(text, from);
      if (found != std::string::npos) {
        seen_ = found + text.size();
        return true;
      }
      if (!ReadSome(10000)) return false;
    }
  }
  void Type(const std::string& keys) { [[maybe_unused]] ssize_t n = ::write(master_, keys.data(), keys.size()); }
  // Gives the window a new size; the terminal tells the program by SIGWINCH.
  void Resize(int columns, int lines) {
    struct winsize size = Size(columns, lines);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  // Reads to the end of the output and returns the exit status (128 + n after signal n);
  // a program still running after 10 s of silence is killed.
  int Finish() {
    while (ReadSome(10000)) {
    }
    int status;
    if (::waitpid(child_, &status, WNOHANG) == 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, &status, 0);
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  const std::string& output() const { return output_; }
  // What came after the last WaitFor match.
  std::string Unseen() const { return output_.substr(seen_); }

 private:
  static struct winsize Size(int columns, int lines) {
    struct winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(lines);
    return size;
  }
  bool ReadSome(int milliseconds) {
    struct pollfd wait{master_, POLLIN, 0};
    if (::poll(&wait, 1, milliseconds) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t child_ = -1;
  int status_ = -1;
  std::string output_;
  std::size_t seen_ = 0;
};

}  // namespace inbreed::testing
