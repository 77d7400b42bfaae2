// CEnglishLocale: the locale of the system, "English" in the "United Kingdom".
//
// Text forms (read back exactly as written; surrounding blanks are allowed when
// reading, nothing else):
//   number      "-1234.5"   '.' before the fraction, no grouping; written in the
//                           shortest form that reads back as the same double
//   currency    "£1234.50"  "-£1234.50"; written with two decimals; read with or
//                           without the sign '£' and with up to two decimals
//   time        "HH:mm:ss"  24-hour clock
//   short date  "dd/MM/yyyy"
//   long date   "d MMMM yyyy" with the English month names ("5 July 2005")
// Not-a-number and the infinities have no text form (false). The code page is
// Windows-1251 and the case rule the kernel's case maps, as for every string.
#pragma once

#include "gnx/locale.h"

namespace gnx {

class CEnglishLocale : public CAnyLocale {
 public:
  CEnglishLocale() = default;
  ~CEnglishLocale() override = default;

  CString GetName() override;
  CString GetLocation() override;
  bool GetNumber(double& value, const CString& text) override;
  bool GetNumber(CString& text, double value) override;
  bool GetCurrency(double& value, const CString& text) override;
  bool GetCurrency(CString& text, double value) override;
  // Times and dates in local time; reading a time keeps the value's date, reading a
  // date keeps its time. Writing needs the part to exist (false otherwise).
  bool GetTime(CTimestamp& value, const CString& text) override;
  bool GetTime(CString& text, const CTimestamp& value) override;
  bool GetShortDate(CTimestamp& value, const CString& text) override;
  bool GetShortDate(CString& text, const CTimestamp& value) override;
  bool GetLongDate(CTimestamp& value, const CString& text) override;
  bool GetLongDate(CString& text, const CTimestamp& value) override;
  bool GetUnicode(char16_t* target, const char* source, uint32_t count) override;
  bool GetAnsi(char* target, const char16_t* source, uint32_t count) override;
  bool UpperString(char16_t* text) override;
  bool LowerString(char16_t* text) override;
};

}  // namespace gnx
