// The real terminal, through ncursesw: draws the screen model, reads keys, sounds the bell,
// and restores the terminal whenever the program ends.
#pragma once

#include <array>
#include <stdexcept>

#include "services/Terminal.h"

namespace inbreed {

class SignalWatch;

// The terminal is smaller than the 80 columns and 24 lines the program needs.
struct TerminalTooSmall : std::runtime_error {
  TerminalTooSmall()
      : std::runtime_error("inbreed needs a terminal of at least 80 columns and 24 lines; please enlarge the window.") {}
};

class CursesTerminal : public Terminal {
 public:
  explicit CursesTerminal(SignalWatch* signals);  // throws TerminalTooSmall
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  int ReadKey(const Screen& screen) override;
  void Beep() override;
  void Show(const Screen& screen) override;

 private:
  bool Fits() const;
  SignalWatch* signals_;
  short PairFor(int foreground, int background);  // 0 when no colour pair is to be had
  bool colours_ = false;
  std::array<short, 64> pairs_{};
  short nextPair_ = 1;
};

}  // namespace inbreed
