// The screen model: clearing, scrolling and reading lines back.
#include "services/Screen.h"

#include "pedigree_format/CodePage437.h"

namespace inbreed {

Screen::Screen() { Clear(); }

void Screen::Clear() {
  for (auto& row : cells_)
    for (auto& cell : row) cell = Cell{' ', foreground, background};
  line = 0;
  column = 0;
}

void Screen::ScrollUp() {
  for (int l = 0; l + 1 < Lines - 1; ++l) cells_[l] = cells_[l + 1];
  for (auto& cell : cells_[Lines - 2]) cell = Cell{' ', foreground, background};
}

std::string Screen::LineCodes(int lineNumber) const {
  std::string text;
  for (const Cell& cell : cells_[lineNumber - 1]) text += static_cast<char>(cell.code);
  return text;
}

std::string Screen::LineText(int lineNumber) const {
  std::string text;
  int end = Columns;
  const auto& row = cells_[lineNumber - 1];
  while (end > 0 && (row[end - 1].code == ' ' || row[end - 1].code == 0)) --end;
  for (int c = 0; c < end; ++c) text += DisplayCharacter(row[c].code);
  return text;
}

std::string DisplayCharacter(unsigned char code) { return std::string(CodePage437Glyph(code)); }

}  // namespace inbreed
