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

namespace {
// Code page 437 as UTF-8: the display's glyph for every code, the codes below 32 and 127 included
// (code 0 shows as a blank, 255 as a no-break space).
constexpr const char* CodePage437[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};
}  // namespace

std::string DisplayCharacter(unsigned char code) { return CodePage437[code]; }

}  // namespace inbreed
