// The parts of a house-number text: [first part][delimiter][second part], each part
// digits followed by letters. Positions are in UTF-16 units of the text.
#pragma once

#include <cstdint>

namespace gnx::records {

struct THouseNumber {
  uint32_t m_FirstLength = 0;   // 0: the text does not start with a digit
  uint32_t m_FirstDigits = 0;   // the digits at the start of the first part
  char16_t m_Delimiter = 0;     // '/' or '-' directly after the first part, else 0
  uint32_t m_SecondStart = 0;
  uint32_t m_SecondLength = 0;  // 0: no second part
  uint32_t m_SecondDigits = 0;

  bool HasFirst() const { return m_FirstLength != 0; }
  bool HasSecond() const { return m_SecondLength != 0; }
};

THouseNumber ParseHouseNumber(const char16_t* text, uint32_t length);

// The value of count digits at text: the kernel's decimal conversion held at
// 0..32767, so that a long run of digits still sorts and splits by parity.
int16_t DigitsValue(const char16_t* text, uint32_t count);

}  // namespace gnx::records
