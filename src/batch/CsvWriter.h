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

class CsvWriter {
 public:
  static constexpr int MaxDigits = 17;

  // Writes into `out`, which must outlive the writer; numbers get `digits` decimals (0 to MaxDigits).
  explicit CsvWriter(OutputFile& out, int digits = 6);
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  void Field(std::string_view text);
  void Number(double value);
  void EndLine();
  // One line of the given fields.
  void Line(std::initializer_list<std::string_view> fields);
  // Hands everything buffered to the output file.
  void Flush();
  // Whether the writing should stop: the output failed or its reader went away.
  bool Stopped() const { return out_.Stopped(); }

 private:
  void Separate();

  OutputFile& out_;
  int digits_;
  double scale_;  // 10^digits
  bool lineStart_ = true;
  std::string buffer_;
};

}  // namespace inbreed::batch
