// CSV fields and numbers appended to a buffer that goes out in blocks of about a megabyte.
#include "batch/CsvWriter.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace inbreed::batch {

namespace {
constexpr std::size_t BlockSize = 1 << 20;
}

CsvWriter::~CsvWriter() {
  std::string ignored;
  Close(ignored);
}

bool CsvWriter::Open(const std::string& path, std::string& error) {
  path_ = path.empty() ? "-" : path;
  buffer_.reserve(BlockSize + 4096);
  if (path_ == "-") {
    out_ = stdout;
    return true;
  }
  out_ = std::fopen(path_.c_str(), "wb");
  if (out_ == nullptr) {
    error = "cannot create " + path_ + ": " + std::strerror(errno);
    return false;
  }
  ownsFile_ = true;
  return true;
}

void CsvWriter::Separate() {
  if (!lineStart_) buffer_.push_back(',');
  lineStart_ = false;
}

void CsvWriter::Field(std::string_view text) {
  Separate();
  const bool blankEnds = !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' ||
                                           text.back() == '\t');
  if (!blankEnds && text.find_first_of(",\"\r\n") == std::string_view::npos) {
    buffer_.append(text);
    return;
  }
  buffer_.push_back('"');
  for (char c : text) {
    if (c == '"') buffer_.push_back('"');
    buffer_.push_back(c);
  }
  buffer_.push_back('"');
}

void CsvWriter::Number(double value) {
  Separate();
  if (value == 0.0) value = 0.0;  // never "-0.000000"
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  buffer_.append(digits, result.ptr);
}

void CsvWriter::EndLine() {
  buffer_.push_back('\n');
  lineStart_ = true;
  if (buffer_.size() >= BlockSize) Flush();
}

void CsvWriter::Flush() {
  if (out_ == nullptr || buffer_.empty()) return;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) failed_ = true;
  buffer_.clear();
}

bool CsvWriter::Close(std::string& error) {
  if (out_ == nullptr) return true;
  Flush();
  if (std::fflush(out_) != 0) failed_ = true;
  if (ownsFile_ && std::fclose(out_) != 0) failed_ = true;
  out_ = nullptr;
  if (failed_) error = "cannot write " + path_ + ": " + std::strerror(errno);
  return !failed_;
}

}  // namespace inbreed::batch
