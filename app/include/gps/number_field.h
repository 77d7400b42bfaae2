// The number of a text field, as every reader of GPS sentences and track files takes
// it: the whole field or nothing. A field that begins with a number and goes on with
// something else ("4x7.466150", "47.46.6150", "1e2"), a sign alone, "nan" or a word is
// no number, so that a damaged field never becomes a value (its leading digits, or 0).
//
// Plain functions; any thread.
#pragma once

#include <cstdint>

#include "gnx/string.h"

namespace qrl {

// What a field may hold besides decimal digits.
struct TNumberForm {
  bool m_Sign;            // a leading "-" or "+"
  bool m_Fraction;        // one "." with digits before or after it
  uint8_t m_WholeDigits;  // exactly this many digits before the "." (0: any, at least one digit in all)
};
constexpr TNumberForm kWholeNumber{false, false, 0};     // "8", "0042"
constexpr TNumberForm kUnsignedNumber{false, true, 0};   // "4807.038", ".5", "5."
constexpr TNumberForm kSignedNumber{true, true, 0};      // "-12.5", "+3", "545.4"
constexpr TNumberForm kClockNumber{false, true, 6};      // NMEA's "hhmmss" or "hhmmss.ss"
constexpr TNumberForm kSixDigitNumber{false, false, 6};  // NMEA's "ddmmyy"

// True when the length units at text, all of them, are a number of the form; value
// receives it, the double nearest the decimal text. False (value unchanged) for an
// empty text, any other unit (a blank, an exponent, a second point), and a number no
// double holds.
bool ReadNumber(const char16_t* text, uint32_t length, const TNumberForm& form, double& value);
bool ReadNumber(const char* text, uint32_t length, const TNumberForm& form, double& value);
inline bool ReadNumber(const gnx::CString& text, const TNumberForm& form, double& value) {
  return ReadNumber(text.GetBuffer(), text.GetLength(), form, value);
}

// A field as a file's line holds it, a number of the form with blanks (spaces, tabs)
// before and after it: true as ReadNumber for the text between them. Any other unit
// beside the number (a control byte, which a tokenizer may take for a blank) makes
// the field no number.
bool ReadNumberBetweenBlanks(const char16_t* text, uint32_t length, const TNumberForm& form, double& value);
inline bool ReadNumberBetweenBlanks(const gnx::CString& text, const TNumberForm& form, double& value) {
  return ReadNumberBetweenBlanks(text.GetBuffer(), text.GetLength(), form, value);
}

}  // namespace qrl
