// The real terminal, through ncursesw: draws the screen model, reads keys, sounds the bell,
// and restores the terminal whenever the program ends.
#pragma once

#include <array>
#include <cstdio>
#include <stdexcept>

#include "services/Terminal.h"

struct screen;  // curses' SCREEN, kept out of the header with the rest of curses

namespace inbreed {

class SignalWatch;

// The terminal is smaller than the 80 columns and 24 lines the program needs.
struct TerminalTooSmall : std::runtime_error {
  TerminalTooSmall()
      : std::runtime_error("inbreed needs a terminal of at least 80 columns and 24 lines; please enlarge the window.") {}
};

// The terminal cannot move the cursor (TERM=dumb, for example), or its type is not known.
struct TerminalCannotMoveCursor : std::runtime_error {
  TerminalCannotMoveCursor()
      : std::runtime_error("inbreed: this terminal cannot move the cursor; use --line-mode or a terminal such as xterm") {}
};

class CursesTerminal : public Terminal {
 public:
  // Keys from `inputFd`, the screen drawn on `outputFd`. Throws TerminalCannotMoveCursor or
  // TerminalTooSmall, with the terminal left as it was.
  CursesTerminal(SignalWatch* signals, int inputFd, int outputFd);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  int ReadKey(const Screen& screen) override;
  void Beep() override;
  void Show(const Screen& screen) override;

 private:
  bool Fits() const;
  void Close();  // ends curses on this terminal and closes its streams
  SignalWatch* signals_;
  int inputFd_;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  ::screen* screen_ = nullptr;  // curses' SCREEN
  short PairFor(int foreground, int background);  // 0 when no colour pair is to be had
  bool colours_ = false;
  bool utf8_ = true;  // the locale's character set is UTF-8
  std::array<short, 64> pairs_{};
  short nextPair_ = 1;
};

}  // namespace inbreed
