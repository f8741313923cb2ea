// Line mode: answers from input lines, the transcript to standard output.
#include "services/LineTerminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "services/Console.h"
#include "services/ServiceError.h"
#include "services/SignalWatch.h"

namespace inbreed {

LineTerminal::LineTerminal(int inputFd, int outputFd, SignalWatch* signals)
    : inputFd_(inputFd), outputFd_(outputFd), signals_(signals) {}

LineTerminal::~LineTerminal() { Flush(); }

void LineTerminal::Flush() {
  std::size_t done = 0;
  while (done < output_.size()) {
    ssize_t n = ::write(outputFd_, output_.data() + done, output_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nobody reads the transcript any more; the program goes on
    done += static_cast<std::size_t>(n);
  }
  output_.clear();
}

bool LineTerminal::ReadLine() {
  for (;;) {
    std::size_t end = input_.find('\n');
    if (end != std::string::npos || (inputEnded_ && !input_.empty())) {
      std::string raw = input_.substr(0, end);
      input_.erase(0, end == std::string::npos ? input_.size() : end + 1);
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      pending_.clear();
      for (char c : raw) {
        unsigned char code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) continue;  // control characters are not typed keys here
        if (pending_.size() < static_cast<std::size_t>(Console::MaxLineLength)) pending_ += c;
      }
      next_ = 0;
      return true;
    }
    if (inputEnded_) return false;
    struct pollfd waits[2] = {{inputFd_, POLLIN, 0}, {signals_ ? signals_->fd() : -1, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      inputEnded_ = true;
      continue;
    }
    if (signals_ && (waits[1].revents & POLLIN)) signals_->EndIfSignalled();
    if (waits[0].revents == 0) continue;
    char buffer[4096];
    ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) inputEnded_ = true;
    else input_.append(buffer, static_cast<std::size_t>(n));
  }
}

int LineTerminal::ReadKey(const Screen&) {
  if (!typing_) {
    Flush();
    if (!ReadLine()) throw InputEnded{};
    typing_ = true;
  }
  if (next_ < pending_.size()) return static_cast<unsigned char>(pending_[next_++]);
  typing_ = false;
  return Key::Enter;
}

void LineTerminal::Written(unsigned char code) {
  output_ += DisplayCharacter(code);
  atLineStart_ = false;
}

void LineTerminal::LineEnded() {
  output_ += '\n';
  atLineStart_ = true;
}

void LineTerminal::Cleared() {
  output_ += '\f';
  atLineStart_ = true;
}

void LineTerminal::Moved(int, int column) {
  // A teletype cannot go back up: it starts a new line and moves across with blanks.
  if (!atLineStart_) output_ += '\n';
  output_ += std::string(static_cast<std::size_t>(column - 1), ' ');
  atLineStart_ = column == 1;
}

}  // namespace inbreed
