// Child processes for the end-to-end tests, started without a shell: a command run to its end with
// its output collected (RunCommand, RunBinary for the built inbreed binary), and the binary kept
// running while a test talks to it, over pipes in line mode (LiveBinary) or on a pseudo-terminal
// of its own (PtySession).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace inbreed::testing {

namespace child {

// The argument vector of `words`, which must outlive it.
inline std::vector<char*> Argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// The built binary's words: its path, then `arguments`.
inline std::vector<std::string> BinaryWords(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{INBREED_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

// The exit status of a waited-for child, or 128 + the signal that ended it.
inline int ExitStatus(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace child

struct BinaryRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Starts the command `words` (found on PATH when the first word has no slash), writes `input` to
// its standard input and closes it, and waits for it to end. A nonzero `addressSpace` limits
// the child's memory (RLIMIT_AS, as `ulimit -v` does) to that many bytes.
inline BinaryRun RunCommand(std::vector<std::string> words, const std::string& input,
                            std::size_t addressSpace = 0) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  std::vector<char*> argv = child::Argv(words);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0), ::dup2(out[1], 1), ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (addressSpace != 0) {
      const struct rlimit limit{addressSpace, addressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execvp(argv[0], argv.data());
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
    // No time limit here: a slow child (cpack on a loaded machine may be silent for a minute)
    // must not lose its pipes and die of SIGPIPE; CTest's own timeout ends a hung test.
    if (::poll(waits, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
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
  run.status = child::ExitStatus(status);
  return run;
}

// Runs the built inbreed binary with `arguments` and standard input `input`, its memory
// limited to `addressSpace` bytes unless that is 0.
inline BinaryRun RunBinary(const std::vector<std::string>& arguments, const std::string& input,
                           std::size_t addressSpace = 0) {
  return RunCommand(child::BinaryWords(arguments), input, addressSpace);
}

// A running child whose output is read as the test waits for it; killed when the object goes
// before the child has ended.
class RunningChild {
 public:
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // Reads output until `text` has appeared after what earlier waits consumed; false on timeout
  // or at the end of the output.
  bool WaitFor(const std::string& text, int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      std::size_t found = output_.find(text, seen_);
      if (found != std::string::npos) {
        seen_ = found + text.size();
        return true;
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0 || !ReadSome(left)) return false;
    }
  }
  // Kills the program with SIGKILL and returns 128 + the signal, or its exit status if it had ended.
  int Kill() {
    if (status_ < 0) ::kill(child_, SIGKILL);  // never a reaped child's number, which may be reused
    return Wait();
  }
  // Sends the program a signal, while it runs.
  void Signal(int signal) {
    if (status_ < 0) ::kill(child_, signal);
  }
  // Waits for the program to end; the exit status, or 128 + the signal that ended it.
  int Wait() {
    if (status_ < 0) {
      int status = 0;
      ::waitpid(child_, &status, 0);
      status_ = child::ExitStatus(status);
    }
    return status_;
  }
  // Reads to the end of the output and returns the exit status; a program still running after
  // 10 s of silence is killed.
  int Finish() {
    while (ReadSome(10000)) {
    }
    int status;
    if (status_ < 0 && ::waitpid(child_, &status, WNOHANG) == child_) status_ = child::ExitStatus(status);
    return Kill();
  }
  const std::string& output() const { return output_; }
  // What came after the last WaitFor match.
  std::string Unseen() const { return output_.substr(seen_); }

 protected:
  RunningChild() = default;
  ~RunningChild() {
    if (child_ > 0 && status_ < 0) Kill();
    if (input_ >= 0 && input_ != output_fd_) ::close(input_);
    if (output_fd_ >= 0) ::close(output_fd_);
  }
  void Write(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  pid_t child_ = -1;
  int input_ = -1, output_fd_ = -1;  // the same descriptor for a pseudo-terminal

 private:
  bool ReadSome(int milliseconds) {
    struct pollfd wait{output_fd_, POLLIN, 0};
    if (::poll(&wait, 1, milliseconds) <= 0) return false;
    char buffer[65536];
    ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  std::string output_;
  std::size_t seen_ = 0;
  int status_ = -1;
};

// The built binary in line mode, its answers sent one at a time and its output awaited; it can
// be killed at any moment, as a power cut or `kill -9` would end it. Standard error is discarded.
class LiveBinary : public RunningChild {
 public:
  explicit LiveBinary(const std::vector<std::string>& arguments = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    std::vector<std::string> words = child::BinaryWords({"--line-mode"});
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = child::Argv(words);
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
    input_ = in[1], output_fd_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);
  }

  // Sends one answer line.
  void Send(const std::string& line) { Write(line + "\n"); }
};

// The built binary on a pseudo-terminal of its own, driven step by step: keys typed, output
// awaited, the window resized, and the exit status collected.
struct PtyOptions {
  std::string term = "xterm";  // the TERM the binary runs with
  std::string standardOutput;  // a file to redirect its standard output to, if any
  std::string locale = "C.UTF-8";  // the LC_ALL the binary runs with
};

class PtySession : public RunningChild {
 public:
  PtySession(int columns, int lines, const std::vector<std::string>& arguments, const PtyOptions& options = {}) {
    struct winsize size = Size(columns, lines);
    std::vector<std::string> words = child::BinaryWords(arguments);
    std::vector<char*> argv = child::Argv(words);
    int master = -1;
    child_ = ::forkpty(&master, nullptr, nullptr, &size);
    if (child_ == 0) {
      ::setenv("TERM", options.term.c_str(), 1);
      ::setenv("LC_ALL", options.locale.c_str(), 1);
      if (!options.standardOutput.empty()) {
        int out = ::open(options.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::close(out);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    input_ = output_fd_ = master;
  }

  void Type(const std::string& keys) { Write(keys); }
  // Gives the window a new size; the terminal tells the program by SIGWINCH.
  void Resize(int columns, int lines) {
    struct winsize size = Size(columns, lines);
    ::ioctl(input_, TIOCSWINSZ, &size);
  }

 private:
  static struct winsize Size(int columns, int lines) {
    struct winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(lines);
    return size;
  }
};

}  // namespace inbreed::testing
