// CFloat: a double-precision value.
//
// The largest single-precision value (3.4028234663852886e38) and the largest double
// stand for a missing value: their text is empty. Text form otherwise: "%f", or the
// picture as a printf-style format with exactly one floating conversion. Stored form:
// the eight bytes of the IEEE 754 double, little-endian.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"

namespace gnx {

class CFloat : public CAnyDomain {
 public:
  CFloat() = default;
  explicit CFloat(double value) : m_Value(value) {}
  // SetValue(text).
  explicit CFloat(const CString& text);
  CFloat(const CFloat& other) : CAnyDomain(), m_Value(other.m_Value) {}
  ~CFloat() override = default;

  double GetValue() const { return m_Value; }
  bool IsEqual(double value) const { return m_Value == value; }
  // Beyond the largest finite double (+infinity).
  bool IsInfiniteMax() const;
  // Below the lowest finite double (-infinity).
  bool IsInfiniteMin() const;
  // IsInfiniteMin or IsInfiniteMax.
  bool IsNaN() const { return IsInfiniteMin() || IsInfiniteMax(); }

  // Stores a value that is not equal under a change guard.
  void SetValue(double value);
  // The leading number of the text; the empty text gives 0.0.
  void SetValue(const CString& text);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8; }

  // Compares with other's GetDoubleValue (any kind); unordered gives 1.
  int32_t Compare(CAnyDomain* other) override;
  CAnyDomain* GetDomainValue() override;
  // REQUIRES: other is a CFloat.
  void SetValue(CAnyDomain* other) override;
  // True when the text is not empty.
  bool IsValidString(const CString& text, const char16_t* format) override;
  // Empty for a missing value. A picture is used only when it holds exactly one
  // conversion f, e, E, g or G with flags, width and precision, besides literal text
  // and "%%"; any other picture gives the "%f" text. Always true.
  bool ToString(CString& text, const char16_t* format) override;
  // A non-empty text sets the value as SetValue(text); the empty text changes nothing.
  void FromString(const CString& text, const char16_t* format) override;
  double GetDoubleValue() override { return m_Value; }
  // Truncated toward zero; beyond the 64-bit range the nearest end, NaN 0.
  int64_t GetIntegerValue() override;

 private:
  double m_Value = 0.0;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CFloat);
};

}  // namespace gnx
