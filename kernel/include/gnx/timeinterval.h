// CTimeinterval: a signed duration in milliseconds (negative when the second operand
// was the later one).
//
// Text form: the hours, minutes and seconds within the last day under a date and time
// picture (default "hh::mm::ss"); a negative duration shorter than a day is written
// with a leading "-". Stored form: the eight bytes of the count, little-endian.
//
// Every setter records a change, even when the count stays the same.
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"

namespace gnx {

class CDate;
class CTime;
class CTimestamp;

class CTimeinterval : public CAnyDomain {
 public:
  CTimeinterval() = default;
  CTimeinterval(const CTimeinterval& other) : CAnyDomain(), m_Value(other.m_Value) {}
  // Difference(a, b).
  CTimeinterval(CTimestamp* a, CTimestamp* b);
  ~CTimeinterval() override = default;

  // a's total minus b's total.
  void Difference(CTimestamp* a, CTimestamp* b);
  void Difference(const CTimestamp& a, const CTimestamp& b);
  // a's word minus b's word (a time without value counts as its word, -1).
  void Difference(CTime* a, CTime* b);
  // The day numbers' difference in milliseconds.
  void Difference(CDate* a, CDate* b);
  void Clear();
  CTimeinterval& operator=(const CTimeinterval& other);

  CTimeinterval operator+(const CTimeinterval& other) const;
  CTimeinterval operator-(const CTimeinterval& other) const;
  CTimeinterval& operator+=(const CTimeinterval& other);
  CTimeinterval& operator-=(const CTimeinterval& other);
  bool operator<(const CTimeinterval& other) const { return m_Value < other.m_Value; }
  bool operator>(const CTimeinterval& other) const { return m_Value > other.m_Value; }
  bool IsEqual(const CTimeinterval* other) const { return other && m_Value == other->m_Value; }

  // The parts of the absolute count, all negated when the count is negative.
  void GetValue(int32_t& days, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& milliseconds) const;
  int32_t GetDays() const;
  int32_t GetHours() const;
  int32_t GetMinutes() const;
  int32_t GetSeconds() const;
  int32_t GetMilliseconds() const;
  // The count from the parts, in 64 bits.
  void SetValue(uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t milliseconds);

  // Quotients truncated toward zero.
  int32_t GetTotalHours() const { return static_cast<int32_t>(m_Value / 3600000); }
  int64_t GetTotalMinutes() const { return m_Value / 60000; }
  int64_t GetTotalSeconds() const { return m_Value / 1000; }
  int64_t GetTotalMilliseconds() const { return m_Value; }
  void SetTotalMilliseconds(int64_t ms);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8; }

  // REQUIRES: other is a CTimeinterval.
  int32_t Compare(CAnyDomain* other) override;
  CAnyDomain* GetDomainValue() override;
  // REQUIRES: other is a CTimeinterval.
  void SetValue(CAnyDomain* other) override;
  // Always true. Raises "internal.gnx.CClient.GetUser.autorization_error" without a
  // client.
  bool ToString(CString& text, const char16_t* format) override;
  // Parts start at 0; a text that does not parse under the picture (null:
  // "hh::mm::ss") changes nothing.
  void FromString(const CString& text, const char16_t* format) override;

 protected:
  int64_t m_Value = 0;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CTimeinterval);
};

}  // namespace gnx
