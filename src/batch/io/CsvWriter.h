// Buffered CSV output into an OutputFile: fields quoted only where CSV needs it, numbers in
// fixed notation with a chosen number of decimals, written in blocks of about a megabyte.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "batch/OutputFile.h"

namespace inbreed::batch {

// Appends `text` in double quotes, each quote in it doubled.
void AppendQuoted(std::string_view text, std::string& out);

// Appends `text` as a CSV field: as it is, or quoted where it holds a comma, a quote or a line
// end, or starts or ends with a blank.
void AppendCsvField(std::string_view text, std::string& out);

// CSV lines built up in memory, for writing by a CsvWriter or, block by block, by several
// threads whose texts are then written in order.
class CsvText {
 public:
  static constexpr int MaxDigits = 17;

  // Numbers get `digits` decimals (0 to MaxDigits).
  explicit CsvText(int digits = 6);

  void Field(std::string_view text);
  void Number(double value);
  void EndLine();
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }
  int Digits() const { return digits_; }

 private:
  void Separate();

  int digits_;
  double scale_;  // 10^digits
  bool lineStart_ = true;
  std::string text_;
};

class CsvWriter {
 public:
  static constexpr int MaxDigits = CsvText::MaxDigits;

  // Writes into `out`, which must outlive the writer; numbers get `digits` decimals (0 to MaxDigits).
  explicit CsvWriter(OutputFile& out, int digits = 6);
  // Writes into `memory` instead (appending), for a table that goes into a page.
  explicit CsvWriter(std::string& memory, int digits = 6);
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  void Field(std::string_view text) { text_.Field(text); }
  void Number(double value) { text_.Number(value); }
  void EndLine();
  // One line of the given fields.
  void Line(std::initializer_list<std::string_view> fields);
  // Whole lines made elsewhere, written after everything before them.
  void Lines(const CsvText& lines);
  // Hands everything buffered to the output file.
  void Flush();
  // Whether the writing should stop: the output failed or its reader went away.
  bool Stopped() const { return out_ != nullptr && out_->Stopped(); }
  int Digits() const { return text_.Digits(); }

 private:
  void Write(std::string_view bytes);

  OutputFile* out_ = nullptr;      // the output, or null when
  std::string* memory_ = nullptr;  // the text is kept here
  CsvText text_;
};

}  // namespace inbreed::batch
