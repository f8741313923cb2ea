// A terminal for tests: typed keys come from a script, every screen shown at a question is kept,
// and what is written is also recorded as a teletype transcript.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "services/Screen.h"
#include "services/ServiceError.h"
#include "services/Terminal.h"

namespace inbreed::testing {

class ScriptedTerminal : public Terminal {
 public:
  // Queues the keys of one answer: its characters, then Enter.
  void Type(const std::string& line) {
    for (char c : line) keys_.push_back(static_cast<unsigned char>(c));
    keys_.push_back(Key::Enter);
  }
  void TypeLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Type(line);
  }
  void PressKey(int key) { keys_.push_back(key); }

  int ReadKey(const Screen& screen) override {
    if (waitingForLine_) {
      questions.push_back(screen);
      waitingForLine_ = false;
    }
    if (keys_.empty()) throw InputEnded{};
    int key = keys_.front();
    keys_.pop_front();
    if (key == Key::Enter) waitingForLine_ = true;
    return key;
  }
  void Beep() override { ++beeps; }
  void Written(unsigned char code) override { transcript += static_cast<char>(code); }
  void LineEnded() override { transcript += '\n'; }
  void Cleared() override { transcript += '\f'; }

  std::vector<Screen> questions;  // the screen as it stood when each answer began to be read
  std::string transcript;
  int beeps = 0;

 private:
  std::deque<int> keys_;
  bool waitingForLine_ = true;
};

}  // namespace inbreed::testing
