// CTimestamp: a moment, held as a universal day number (CDate's numbering) and a
// universal time of day in milliseconds (CTime's), each -1 (negative) for none, so that
// stored moments do not depend on the device's zone. Local time is converted with the
// zone's standard bias and its daylight rules; the zone is read anew at every
// conversion, for the year being converted.
//
// The class also carries the kernel's date and time pictures: StringToValue parses a
// text under a picture such as "DD.MM.YYYY", ValueToString writes parts under one in
// the interface language.
//
// Text form: default picture "DD.MM.YY  hh:mm:ss" (two blanks); a picture beginning with
// "UTC" reads and writes universal time. Stored form: the date word, then the time word,
// four bytes each, little-endian.
//
// Thread safety: none for a value; the static members keep no state of their own.
#pragma once

#include <cstdint>

#include "gnx/date.h"
#include "gnx/domain.h"
#include "gnx/string.h"
#include "gnx/time.h"

namespace gnx {

class CTimeinterval;

class CTimestamp : public CAnyDomain {
 public:
  static constexpr int64_t kMillisecondsPerDay = 86400000;

  CTimestamp() = default;
  // Copies both words (no change guard).
  explicit CTimestamp(CTimestamp* other);
  // SetValue(timestamp).
  explicit CTimestamp(int64_t timestamp);
  CTimestamp(const CTimestamp& other) : CAnyDomain(), m_Date(other.m_Date), m_Time(other.m_Time) {}
  ~CTimestamp() override = default;

  // --- setting ---
  // A system time stamp (local time, 100 ns since 1601).
  void SetValue(int64_t timestamp);
  void SetCurrent();
  // The date parts are valid when year > 0, month 1-12 and day 1-31; the time parts
  // when hour is 0-23 and minute and second 0-59 (a minute, second or millisecond of -1
  // counts as 0). Invalid parts leave their word alone. Local time (utc false) with
  // both valid is taken out of daylight time and carried to the universal date.
  void SetValue(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                int32_t millisecond, bool utc);
  // The date's day and the time's local time of day, as local time.
  void SetValue(CDate& date, CTime& time);
  // Replaces the time of day (both read in universal time when utc, else local).
  void SetTime(const CTime& time, bool utc);
  // Replaces the date, in universal time.
  void SetDate(CDate& date);
  // time = ms modulo one day (the sign of ms), date = ms / one day (toward zero).
  void SetTotalMilliseconds(int64_t ms);
  void Clear();
  // Copies both words under a change guard; nothing for itself.
  CTimestamp& operator=(const CTimestamp& other);

  // --- reading ---
  // The parts in local time unless utc; the date parts -1 without a date, the time parts
  // -1 without a time.
  void GetValue(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute, int32_t& second,
                int32_t& millisecond, bool utc) const;
  // The parts written under picture (used as given); empty without a value.
  CString GetValue(const CString& picture, bool utc) const;
  uint32_t GetYear(bool utc) const;
  uint32_t GetMonth(bool utc) const;
  uint32_t GetDay(bool utc) const;
  uint32_t GetHour(bool utc) const;
  uint32_t GetMinute(bool utc) const;
  uint32_t GetSecond(bool utc) const;
  uint32_t GetMillisecond(bool utc) const;
  // A time set from the parts read with utc (no time: a warning and a time without
  // value).
  CTime GetTime(bool utc) const;
  CDate GetDate(bool utc) const;
  bool IsDefinite() const { return m_Date >= 0 || m_Time >= 0; }
  bool IsDateExist() const { return m_Date >= 0; }
  bool IsEqual(const CTimestamp* other) const {
    return other && m_Date == other->m_Date && m_Time == other->m_Time;
  }
  // Milliseconds since midnight universal time of 1 January of the year 1; a missing
  // word counts as 0.
  int64_t GetTotalMilliseconds() const;
  // 0 Sunday to 6 Saturday.
  uint32_t GetDayOfWeek(bool utc) const;
  // 1 for 1 January; 0 without a date.
  uint32_t GetDayOfYear(bool utc) const;

  int32_t GetRawDate() const { return m_Date; }
  int32_t GetRawTime() const { return m_Time; }

  // --- arithmetic (a moment without value counts as total 0) ---
  CTimestamp operator+(const CTimeinterval& interval) const;
  CTimestamp& operator+=(const CTimeinterval& interval);
  // No value when the interval is longer than the total.
  CTimestamp operator-(const CTimeinterval& interval) const;
  // Stops at total 0.
  CTimestamp& operator-=(const CTimeinterval& interval);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 8; }

  // The dates, then the times, as signed integers. REQUIRES: other is a CTimestamp.
  int32_t Compare(CAnyDomain* other) override;
  CAnyDomain* GetDomainValue() override;
  // REQUIRES: other is a CTimestamp.
  void SetValue(CAnyDomain* other) override;
  // Whether the text parses under the picture (null: "DD.MM.YY  hh:mm:ss").
  bool IsValidString(const CString& text, const char16_t* format) override;
  // Written under the picture without its "UTC" prefix (null or empty: the default),
  // universal time with the prefix. Always true. Raises without a client.
  bool ToString(CString& text, const char16_t* format) override;
  // Parts the text does not reach count as -1 (so a date alone leaves the time).
  void FromString(const CString& text, const char16_t* format) override;

  // --- static members ---
  // The high-resolution counter, and seconds elapsed since / between its readings.
  static int64_t GetTimestamp();
  static double GetInterval(int64_t start);
  static double GetInterval(int64_t start, int64_t end);

  // Whether a local wall-clock month, day and hour falls in the zone's daylight period
  // of the current year (of year, in the second form).
  static bool IsDaylightSavingTime(uint32_t month, uint32_t day, uint32_t hour);
  static bool IsDaylightSavingTime(int32_t year, uint32_t month, uint32_t day, uint32_t hour);
  // Local standard time to local daylight time (one hour later, into the next day when
  // it passes midnight), when the moment falls in the daylight period of its year.
  static void IncludeDaylightSavingTime(int32_t& year, int32_t& month, int32_t& day, int32_t& hour);
  // Local daylight time to local standard time (into the previous day before
  // midnight); nothing when the year would become 0.
  static void ExcludeDaylightSavingTime(int32_t& year, int32_t& month, int32_t& day, int32_t& hour);

  // Parses text under picture. True when the picture is valid and every field the text
  // reaches reads correctly: the parts of those fields are set, millisecond becomes 0,
  // the other outputs are left alone (also on false, for fields read before the fault).
  // Fields: D/d day, M month (MM number, MMM abbreviation in English, Russian or
  // Ukrainian, MMMM English name), Y/y year (YY in the current century, YYYY), h hour,
  // m minute, s second; 2 to 20 fields.
  static bool StringToValue(const CString& text, const CString& picture, int32_t& year, int32_t& month,
                            int32_t& day, int32_t& hour, int32_t& minute, int32_t& second,
                            int32_t& millisecond);
  // Writes the parts (-1: not given) under picture in the interface language; the
  // empty text when the result does not fit. Raises
  // "internal.gnx.CClient.GetUser.autorization_error" when no client is connected.
  static CString ValueToString(const CString& picture, int32_t year, int32_t month, int32_t day, int32_t hour,
                               int32_t minute, int32_t second);

 protected:
  int32_t m_Date = CDate::kNone;
  int32_t m_Time = CTime::kNone;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CTimestamp);
};

}  // namespace gnx
