// Filling digit and text fields: rounding from the exact decimal value, the "%" overflow, error 13 and error 5.
#include "services/Format.h"

#include <cmath>

#include "services/Numbers.h"
#include "services/ServiceError.h"

namespace inbreed {

FormatCursor::FormatCursor(std::string format) : format_(std::move(format)) {}

FormatCursor::Field FormatCursor::FindField(std::size_t from) const {
  for (std::size_t i = from; i < format_.size(); ++i) {
    char c = format_[i];
    if (c == '\\') {
      std::size_t close = format_.find('\\', i + 1);
      if (close == std::string::npos) throw ServiceError(Error::IllegalFunctionCall);
      for (std::size_t k = i + 1; k < close; ++k)
        if (format_[k] != ' ') throw ServiceError(Error::IllegalFunctionCall);
      Field field;
      field.start = i;
      field.end = close + 1;
      field.isText = true;
      field.width = static_cast<int>(field.end - field.start);
      return field;
    }
    bool pointThenDigit = c == '.' && i + 1 < format_.size() && format_[i + 1] == '#';
    if (c == '#' || pointThenDigit) {
      Field field;
      field.start = i;
      std::size_t k = i;
      while (k < format_.size()) {
        if (format_[k] == '#') {
          if (field.decimals >= 0) ++field.decimals;
        } else if (format_[k] == '.' && field.decimals < 0 && k + 1 < format_.size() && format_[k + 1] == '#') {
          field.decimals = 0;
        } else {
          break;
        }
        ++k;
      }
      field.end = k;
      field.width = static_cast<int>(k - i);
      return field;
    }
  }
  throw ServiceError(Error::IllegalFunctionCall);
}

std::string FormatCursor::Fill(const Field& field, const std::string& content) {
  std::string piece = format_.substr(position_, field.start - position_) + content;
  std::size_t next = field.end;
  // The literal text after the field, up to the next field or the end of the format.
  while (next < format_.size()) {
    char c = format_[next];
    bool fieldStarts = c == '\\' || c == '#' || (c == '.' && next + 1 < format_.size() && format_[next + 1] == '#');
    if (fieldStarts) break;
    piece += c;
    ++next;
  }
  position_ = next < format_.size() ? next : 0;
  return piece;
}

std::string FormatCursor::FormatNumber(float value) {
  Field field = FindField(position_);
  if (field.isText) throw ServiceError(Error::TypeMismatch);
  if (!std::isfinite(value)) {
    // An infinite or undefined value fits no field: the overflow form shows what it is.
    std::string text = NumberText(value);
    return Fill(field, "%" + text.substr(text[0] == ' ' ? 1 : 0));
  }
  DecimalDigits digits = RoundedDecimal(value, field.decimals < 0 ? 0 : field.decimals);
  std::string sign = digits.negative ? "-" : "";
  std::string fraction = field.decimals >= 0 ? "." + digits.fractionDigits : "";
  std::string number = sign + digits.integerDigits + fraction;
  // A value below 1 gets a "0" before the point when the field has room for it.
  if (digits.integerDigits.empty() && sign.size() + 1 + fraction.size() <= static_cast<std::size_t>(field.width))
    number = sign + "0" + fraction;
  std::string content;
  if (number.size() > static_cast<std::size_t>(field.width)) {
    std::string text = NumberText(value);
    content = "%" + text.substr(text[0] == ' ' ? 1 : 0);
  } else {
    content = std::string(field.width - number.size(), ' ') + number;
  }
  return Fill(field, content);
}

std::string FormatCursor::FormatText(std::string_view text) {
  Field field = FindField(position_);
  if (!field.isText) throw ServiceError(Error::TypeMismatch);
  std::string content(text.substr(0, static_cast<std::size_t>(field.width)));
  content.resize(field.width, ' ');
  return Fill(field, content);
}

}  // namespace inbreed
