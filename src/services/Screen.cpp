// The screen model: clearing, scrolling and reading lines back.
#include "services/Screen.h"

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

std::string DisplayCharacter(unsigned char code) {
  switch (code) {
    case 0:
      return " ";
    case 24:
      return "\u2191";
    case 25:
      return "\u2193";
    case 26:
      return "\u2192";
    case 27:
      return "\u2190";
    default:
      break;
  }
  if (code >= 32 && code < 127) return std::string(1, static_cast<char>(code));
  return "\u00B7";  // a middle dot for any other code the screen cannot show as text
}

}  // namespace inbreed
