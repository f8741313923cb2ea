// CSV fields and numbers appended to a buffer that goes out in blocks of about a megabyte.
#include "batch/CsvWriter.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace inbreed::batch {

namespace {
constexpr std::size_t BlockSize = 1 << 20;
}

CsvText::CsvText(int digits) : digits_(digits), scale_(std::pow(10.0, digits)) {
  assert(digits >= 0 && digits <= MaxDigits);
}

void CsvText::Separate() {
  if (!lineStart_) text_.push_back(',');
  lineStart_ = false;
}

CsvWriter::CsvWriter(OutputFile& out, int digits) : out_(&out), text_(digits) {}
CsvWriter::CsvWriter(std::string& memory, int digits) : memory_(&memory), text_(digits) {}

void CsvWriter::Write(std::string_view bytes) {
  if (out_) out_->Write(bytes);
  else memory_->append(bytes);
}

void AppendQuoted(std::string_view text, std::string& out) {
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendCsvField(std::string_view text, std::string& out) {
  bool plain = text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t');
  for (char c : text) plain &= c != ',' && c != '"' && c != '\n' && c != '\r';
  if (plain)
    out.append(text);
  else
    AppendQuoted(text, out);
}

void CsvText::Field(std::string_view text) {
  Separate();
  AppendCsvField(text, text_);
}

void CsvText::Number(double value) {
  Separate();
  // Values well away from a rounding tie are rounded here directly, in whole units of the
  // last decimal; near a tie (and for large or negative values) the exact conversion decides.
  // Below 1e9 units the product is exact to well within the tie margin.
  const double scaled = value * scale_;
  if (digits_ <= 9 && value >= 0.0 && scaled < 1e9) {
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) > 1e-6) {
      const auto units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
      const auto divisor = static_cast<std::uint64_t>(scale_);
      char digits[32];
      char* end = std::to_chars(digits, digits + sizeof digits, units / divisor).ptr;
      if (digits_ > 0) {
        *end++ = '.';
        std::uint64_t decimals = units % divisor;
        for (int place = digits_ - 1; place >= 0; --place) {
          end[place] = static_cast<char>('0' + decimals % 10);
          decimals /= 10;
        }
      }
      text_.append(digits, end + digits_);
      return;
    }
  }
  if (value == 0.0) value = 0.0;  // never "-0.000000"
  char digits[400];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, digits_);
  text_.append(digits, result.ptr);
}

void CsvText::EndLine() {
  text_.push_back('\n');
  lineStart_ = true;
}

void CsvWriter::EndLine() {
  text_.EndLine();
  if (text_.Text().size() >= BlockSize) Flush();
}

void CsvWriter::Line(std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) Field(field);
  EndLine();
}

void CsvWriter::Lines(const CsvText& lines) {
  assert(lines.Text().empty() || lines.Text().back() == '\n');
  Flush();
  Write(lines.Text());
}

void CsvWriter::Flush() {
  Write(text_.Text());
  text_.Clear();
}

}  // namespace inbreed::batch
