// Buffered CSV output to standard output or a file: fields quoted only where CSV needs it,
// numbers in fixed notation, written in large blocks.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace inbreed::batch {

class CsvWriter {
 public:
  // Writes to `path`, or to standard output when `path` is empty or "-".
  CsvWriter() = default;
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;
  ~CsvWriter();

  // False, with `error` set, when the file cannot be created.
  bool Open(const std::string& path, std::string& error);

  void Field(std::string_view text);
  void Number(double value);  // six decimals
  void EndLine();
  // Flushes and closes; false, with `error` set, when writing failed (a full disk, say).
  bool Close(std::string& error);

 private:
  void Separate();
  void Flush();

  std::FILE* out_ = nullptr;
  bool ownsFile_ = false;
  bool failed_ = false;
  bool lineStart_ = true;
  std::string path_;
  std::string buffer_;
};

}  // namespace inbreed::batch
