// CInteger: a signed 64-bit integer value.
//
// Text form: the decimal text, or the picture as a printf-style format with exactly
// one integer conversion ("%d", "%5X", "%I64d" ...). Stored form: eight bytes,
// little-endian.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"

namespace gnx {

class CInteger : public CAnyDomain {
 public:
  CInteger() = default;
  explicit CInteger(int64_t value) : m_Value(value) {}
  // SetValue(text).
  explicit CInteger(const CString& text);
  CInteger(const CInteger& other) : CAnyDomain(), m_Value(other.m_Value) {}
  ~CInteger() override = default;

  int64_t GetValue() const { return m_Value; }
  bool IsEqual(int64_t value) const { return m_Value == value; }

  // Stores a different value under a change guard; an equal one records nothing.
  void SetValue(int64_t value);
  // The leading number of the text (sign, digits, one decimal point or comma)
  // truncated toward zero: "-3" -3, "12.9" 12, "12abc" 12, "abc" and "" 0. Beyond the
  // 64-bit range the nearest end.
  void SetValue(const CString& text);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8; }

  // Compares with other's GetIntegerValue (any kind).
  int32_t Compare(CAnyDomain* other) override;
  CAnyDomain* GetDomainValue() override;
  // REQUIRES: other is a CInteger.
  void SetValue(CAnyDomain* other) override;
  // Without a picture the decimal text. A picture is used only when it holds exactly
  // one conversion d, i, u, o, x or X (optionally with I64), with flags, width and
  // precision, besides literal text and "%%"; any other picture gives the decimal text.
  // Without I64 the low 32 bits are formatted, with it the whole value. Always true.
  bool ToString(CString& text, const char16_t* format) override;
  // Only a text of decimal digits alone changes the value; the picture is not used.
  void FromString(const CString& text, const char16_t* format) override;
  double GetDoubleValue() override { return static_cast<double>(m_Value); }
  int64_t GetIntegerValue() override { return m_Value; }

 private:
  int64_t m_Value = 0;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CInteger);
};

}  // namespace gnx
