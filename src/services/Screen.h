// The 80x25 text screen the program writes to: a character code and a colour pair per cell, and a cursor.
#pragma once

#include <array>
#include <cassert>
#include <string>

namespace inbreed {

struct Cell {
  unsigned char code = ' ';
  unsigned char foreground = 7;
  unsigned char background = 0;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int Lines = 25;
  static constexpr int Columns = 80;

  Screen();

  // The cell at a line and a column, both from 0.
  const Cell& At(int line, int column) const {
    assert(line >= 0 && line < Lines && column >= 0 && column < Columns);
    return cells_[line][column];
  }
  Cell& At(int line, int column) {
    assert(line >= 0 && line < Lines && column >= 0 && column < Columns);
    return cells_[line][column];
  }

  // The cursor, counted from 0.
  int line = 0;
  int column = 0;
  unsigned char foreground = 7;
  unsigned char background = 0;

  void Clear();
  void ScrollUp();  // lines 1 to 24 move up by one; line 25 stays
  // The text of a line (from 1) with trailing blanks removed, each code as its code page 437 character
  // in UTF-8 (0 as a blank).
  std::string LineText(int lineNumber) const;
  // The same, byte for byte as the cells hold the codes, trailing blanks kept.
  std::string LineCodes(int lineNumber) const;

 private:
  std::array<std::array<Cell, Columns>, Lines> cells_;
};

// The display's character for a code, as UTF-8 (code page 437 for the codes that are not plain ASCII).
std::string DisplayCharacter(unsigned char code);

}  // namespace inbreed
