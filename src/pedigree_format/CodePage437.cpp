// The code page 437 table and the conversions of names between its bytes and UTF-8.
#include "pedigree_format/CodePage437.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <utility>

namespace inbreed {

namespace {

constexpr const char* Glyphs[256] = {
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

// The one character at the front of `text`, removed from it; false for bytes that are not
// valid UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
bool TakeCharacter(std::string_view& text, char32_t& character) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    character = lead, length = 1;
  } else if ((lead & 0xE0) == 0xC0) {
    character = lead & 0x1F, length = 2, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    character = lead & 0x0F, length = 3, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    character = lead & 0x07, length = 4, least = 0x10000;
  } else {
    return false;
  }
  if (text.size() < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return false;
    character = (character << 6) | (next & 0x3F);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return false;
  text.remove_prefix(length);
  return true;
}

// Codes 128 to 255 by their characters, sorted by character for a binary search.
using CodeOfCharacter = std::array<std::pair<char32_t, unsigned char>, 128>;

CodeOfCharacter MakeCodeOfCharacter() {
  CodeOfCharacter codes{};
  for (int code = 128; code < 256; ++code) {
    std::string_view glyph = Glyphs[code];
    char32_t character = 0;
    [[maybe_unused]] const bool valid = TakeCharacter(glyph, character);
    assert(valid && glyph.empty());
    codes[code - 128] = {character, static_cast<unsigned char>(code)};
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace

std::string_view CodePage437Glyph(unsigned char code) { return Glyphs[code]; }

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string CodePage437ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80)
      text += c;
    else
      text += Glyphs[code];
  }
  return text;
}

bool Utf8ToCodePage437(std::string_view text, std::string& bytes) {
  static const CodeOfCharacter codes = MakeCodeOfCharacter();
  bytes.clear();
  while (!text.empty()) {
    char32_t character = 0;
    if (!TakeCharacter(text, character)) return false;
    if (character < 0x80) {
      bytes += static_cast<char>(character);
      continue;
    }
    const auto found = std::lower_bound(codes.begin(), codes.end(), std::pair<char32_t, unsigned char>{character, 0});
    if (found == codes.end() || found->first != character) return false;
    bytes += static_cast<char>(found->second);
  }
  return true;
}

}  // namespace inbreed
