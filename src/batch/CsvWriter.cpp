// CSV fields and numbers appended to a buffer that goes out in blocks of about a megabyte.
#include "batch/CsvWriter.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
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
  bool plain = text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t');
  for (char c : text) plain &= c != ',' && c != '"' && c != '\n' && c != '\r';
  if (plain) {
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
  // Fixed six decimals. Values well away from a rounding tie are rounded here directly;
  // near a tie (and for large or negative values) the exact conversion decides.
  if (value >= 0.0 && value < 1e9) {
    const double scaled = value * 1e6;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) > 1e-6) {
      const auto units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
      char digits[32];
      char* end = std::to_chars(digits, digits + sizeof digits, units / 1000000).ptr;
      *end++ = '.';
      std::uint64_t decimals = units % 1000000;
      for (int place = 5; place >= 0; --place) {
        end[place] = static_cast<char>('0' + decimals % 10);
        decimals /= 10;
      }
      buffer_.append(digits, end + 6);
      return;
    }
  }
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
