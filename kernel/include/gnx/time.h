// CTime: a time of day, held as milliseconds since midnight universal time (0 to
// 86,399,999; a negative word, normally -1, means no time). It is converted from and to
// the device's local time with the zone's standard bias, read anew at every
// conversion; daylight time plays no part here (CTimestamp handles it).
//
// Text form: a date and time picture (default "hh:mm:ss"); a picture beginning with
// "UTC" reads and writes universal time. Writing needs a connected kernel client (the
// interface language comes from it). Stored form: the four bytes of the word,
// little-endian.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"

namespace gnx {

class CTime : public CAnyDomain {
 public:
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kMillisecondsPerDay = 86400000;

  CTime() = default;
  // SetValue(timestamp).
  explicit CTime(int64_t timestamp);
  // Copies other's word under a change guard.
  explicit CTime(CTime* other);
  CTime(const CTime& other) : CAnyDomain(), m_Value(other.m_Value) {}
  ~CTime() override = default;

  // The device's local time now.
  void SetCurrent();
  // The time of day of a system time stamp (local time, 100 ns since 1601).
  void SetValue(int64_t timestamp);
  // Composes the word from the parts, local time unless utc. A minute, second or
  // millisecond of -1 counts as 0. An hour outside 0-23, or a minute or second outside
  // 0-59, raises the warning "warning.gnx.CTime.SetValue" and keeps the value. An
  // unchanged word records nothing.
  void SetValue(int32_t hour, int32_t minute, int32_t second, int32_t millisecond, bool utc);
  // The parts in local time unless utc; all -1 when there is no time.
  void GetValue(int32_t& hour, int32_t& minute, int32_t& second, int32_t& millisecond, bool utc) const;
  // Parses the text under the picture as local time; false (nothing changed) when it
  // does not parse. Parts the text does not reach count as -1.
  bool SetValue(const CString& text, const CString& picture);
  // No time, under a change guard.
  void Clear();

  // The stored word: milliseconds since midnight universal time, negative for none.
  int32_t GetRawValue() const { return m_Value; }

  bool IsEqual(const CTime& other) const { return m_Value == other.m_Value; }
  bool operator<(const CTime& other) const { return m_Value < other.m_Value; }
  bool operator<=(const CTime& other) const { return m_Value <= other.m_Value; }
  bool operator>(const CTime& other) const { return m_Value > other.m_Value; }
  // Copies the word under a change guard.
  CTime& operator=(const CTime& other);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 4; }

  // The words as signed integers. REQUIRES: other is a CTime.
  int32_t Compare(CAnyDomain* other) override;
  CAnyDomain* GetDomainValue() override;
  // Copies other's word under a change guard. REQUIRES: other is a CTime.
  void SetValue(CAnyDomain* other) override;
  // Whether the text parses under the picture (null: "hh:mm:ss").
  bool IsValidString(const CString& text, const char16_t* format) override;
  // The parts written under the picture without its "UTC" prefix (null or empty:
  // "hh:mm:ss"), in universal time when the picture has the prefix. Always true.
  // Raises "internal.gnx.CClient.GetUser.autorization_error" without a client.
  bool ToString(CString& text, const char16_t* format) override;
  // Sets the parsed time (universal with the "UTC" prefix, else local); a text that
  // does not parse changes nothing.
  void FromString(const CString& text, const char16_t* format) override;

 protected:
  static bool IsDefinite(int32_t value) { return value >= 0; }
  // How many days the local date runs ahead of the universal date at utcTime under
  // the zone's standard bias: -1, 0 or 1.
  static int TestTimeZone(int32_t utcTime);

  int32_t m_Value = kNone;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CTime);
};

}  // namespace gnx
