// CAnyLocale: a cartridge that gives one language and country its text forms of
// numbers, money, times and dates, its 8-bit code page and its case rules.
//
// Every conversion answers whether it produced its output; false means the locale
// does not offer it (or the text does not read) and the output is left as it was.
// This base offers none: it is named "Unknown" with an empty location.
#pragma once

#include <cstdint>

#include "gnx/cartridge.h"
#include "gnx/string.h"

namespace gnx {

class CTimestamp;

class CAnyLocale : public CAnyCartridge {
 public:
  CAnyLocale() = default;
  ~CAnyLocale() override = default;

  // --- locale slots, in slot order (each text-to-value before its partner) ---
  virtual CString GetName();
  virtual CString GetLocation();
  virtual bool GetNumber(double& value, const CString& text);
  virtual bool GetNumber(CString& text, double value);
  virtual bool GetCurrency(double& value, const CString& text);
  virtual bool GetCurrency(CString& text, double value);
  virtual bool GetTime(CTimestamp& value, const CString& text);
  virtual bool GetTime(CString& text, const CTimestamp& value);
  virtual bool GetShortDate(CTimestamp& value, const CString& text);
  virtual bool GetShortDate(CString& text, const CTimestamp& value);
  virtual bool GetLongDate(CTimestamp& value, const CString& text);
  virtual bool GetLongDate(CString& text, const CTimestamp& value);
  // count bytes of the locale's code page (stopping at a 0 byte) into UTF-16, then a
  // terminator. REQUIRES: target holds count + 1 units.
  virtual bool GetUnicode(char16_t* target, const char* source, uint32_t count);
  // count UTF-16 units (stopping at a 0 unit) into the code page, then a terminator.
  // REQUIRES: target holds count + 1 bytes.
  virtual bool GetAnsi(char* target, const char16_t* source, uint32_t count);
  // Changes a zero-terminated text to upper or lower case in place.
  virtual bool UpperString(char16_t* text);
  virtual bool LowerString(char16_t* text);
};

}  // namespace gnx
