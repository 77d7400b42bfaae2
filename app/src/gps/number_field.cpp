// The number of a text field: the whole field or nothing.
#include "gps/number_field.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace qrl {

namespace {

// Longer than any field of a sentence or a track file; a longer text is no number
// these readers take.
constexpr uint32_t kMaxLength = 64;

template <typename TUnit>
bool ReadUnits(const TUnit* text, uint32_t length, const TNumberForm& form, double& value) {
  if (!text || length == 0 || length > kMaxLength) return false;
  // The units as ASCII, checked against the form on the way.
  char ascii[kMaxLength + 1];
  uint32_t at = 0, whole = 0, fraction = 0;
  bool point = false;
  if (form.m_Sign && (text[0] == '-' || text[0] == '+')) at = 1;
  for (uint32_t i = at; i < length; ++i) {
    const TUnit c = text[i];
    if (c >= '0' && c <= '9') {
      ++(point ? fraction : whole);
    } else if (c == '.' && form.m_Fraction && !point) {
      point = true;
    } else {
      return false;
    }
    ascii[i] = static_cast<char>(c);
  }
  if (whole + fraction == 0 || (form.m_WholeDigits != 0 && whole != form.m_WholeDigits)) return false;
  // from_chars takes no "+" and is independent of the locale.
  const bool negative = at == 1 && text[0] == '-';
  double read = 0;
  const auto [end, error] = std::from_chars(ascii + at, ascii + length, read, std::chars_format::fixed);
  if (error != std::errc() || end != ascii + length || !std::isfinite(read)) return false;
  value = negative ? -read : read;
  return true;
}

}  // namespace

bool ReadNumber(const char16_t* text, uint32_t length, const TNumberForm& form, double& value) {
  return ReadUnits(text, length, form, value);
}

bool ReadNumber(const char* text, uint32_t length, const TNumberForm& form, double& value) {
  return ReadUnits(text, length, form, value);
}

bool ReadNumberBetweenBlanks(const char16_t* text, uint32_t length, const TNumberForm& form, double& value) {
  if (!text) return false;
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  uint32_t begin = 0, end = length;
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return ReadUnits(text + begin, end - begin, form, value);
}

}  // namespace qrl
