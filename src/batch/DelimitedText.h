// Reading delimited text (CSV, TSV, semicolon- or blank-separated): lines, and the fields of a
// line with double-quoted fields as CSV writes them. Fields are views into the text wherever
// possible; only quoted fields with doubled quotes are decoded into owned storage.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace inbreed::batch {

// The delimiter that stands for "any run of blanks and tabs".
constexpr char Whitespace = ' ';

// The delimiter a file uses, judged from its first line: comma, tab or semicolon, whichever
// occurs there first in that order of preference, else runs of blanks.
char DetectDelimiter(std::string_view firstLine);

// The delimiter named by a command-line word: "," ";" "tab" or "space"; 0 when unknown.
char DelimiterNamed(std::string_view word);

class DelimitedText {
 public:
  DelimitedText(std::string_view text, char delimiter);

  // The next line that holds more than blanks, with its number (the first line is 1) and
  // without its line end; false at the end of the text. Lines starting with '#' are comments.
  bool NextLine(std::string_view& line, std::uint32_t& number);

  // The fields of `line`, trimmed of surrounding blanks. False, with `error` set, when a
  // quoted field is not closed or is followed by other text.
  bool Split(std::string_view line, std::vector<std::string_view>& fields, std::deque<std::string>& decoded,
             std::string& error) const;

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::uint32_t lineNumber_ = 0;
  char delimiter_;
};

// The first line of `text` that holds more than blanks (for detecting the delimiter).
std::string_view FirstLine(std::string_view text);

}  // namespace inbreed::batch
