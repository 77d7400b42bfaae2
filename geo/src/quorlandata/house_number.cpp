#include "quorlandata/house_number.h"

#include <cmath>

#include "gnx/string.h"

namespace gnx::records {
namespace {

constexpr double kLargestNumber = 32767;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Latin capitals, the Cyrillic capitals and the small а (U+0430) only.
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= 0x0410 && c <= 0x0430); }

// The end of the part that starts at from (from itself when no digit is there);
// digits receives the count of its digits.
uint32_t ReadPart(const char16_t* text, uint32_t length, uint32_t from, uint32_t& digits) {
  uint32_t i = from;
  while (i < length && IsDigit(text[i])) ++i;
  digits = i - from;
  if (digits == 0) return from;
  while (i < length && IsLetter(text[i])) ++i;
  return i;
}

}  // namespace

THouseNumber ParseHouseNumber(const char16_t* text, uint32_t length) {
  THouseNumber n;
  n.m_FirstLength = ReadPart(text, length, 0, n.m_FirstDigits);
  if (!n.HasFirst() || n.m_FirstLength >= length) return n;
  const char16_t next = text[n.m_FirstLength];
  if (next != u'/' && next != u'-') return n;
  n.m_Delimiter = next;
  n.m_SecondStart = n.m_FirstLength + 1;
  n.m_SecondLength = ReadPart(text, length, n.m_SecondStart, n.m_SecondDigits) - n.m_SecondStart;
  return n;
}

int16_t DigitsValue(const char16_t* text, uint32_t count) {
  if (count == 0) return 0;
  CString digits;
  digits.Append(text, count);
  // Taken to 16 bits only within the range, where the conversion is defined.
  const double value = std::trunc(CString::Convert(digits.GetBuffer(), 10));
  return static_cast<int16_t>(value > kLargestNumber ? kLargestNumber : value < 0 ? 0 : value);
}

}  // namespace gnx::records
