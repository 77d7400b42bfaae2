// CDate: a calendar date, held as a day number of the proleptic Gregorian calendar:
// day 0 is 1 January of the year 1 (a negative word, normally -1, means no date). A date
// has no time zone: its day is the day that was given.
//
// Text form: a date and time picture (default "DD.MM.YYYY"); writing needs a connected
// kernel client. Stored form: the four bytes of the word, little-endian.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/domain.h"

namespace gnx {

class CDate : public CAnyDomain {
 public:
  static constexpr int32_t kNone = -1;

  CDate() = default;
  // SetValue(timestamp).
  explicit CDate(int64_t timestamp);
  // Copies other's word under a change guard.
  explicit CDate(CDate* other);
  CDate(const CDate& other) : CAnyDomain(), m_Value(other.m_Value) {}
  ~CDate() override = default;

  // Today's local date.
  void SetCurrent();
  // The date of a system time stamp (local time, 100 ns since 1601).
  void SetValue(int64_t timestamp);
  // Valid when year > 0, month 1-12 and day 1-31 (not compared with the month's
  // length: 31 February is 3 March, or 2 March in a leap year), and when the day number
  // fits the word. An invalid date changes nothing and reports nothing.
  void SetValue(int32_t year, int32_t month, int32_t day);
  // All -1 when there is no date.
  void GetValue(int32_t& year, int32_t& month, int32_t& day) const;
  int32_t GetDay() const;
  int32_t GetMonth() const;
  int32_t GetYear() const;
  // Parses the text under the picture; false (nothing changed) when it does not parse.
  // A text that leaves a part unparsed, or gives an invalid date, changes nothing.
  bool SetValue(const CString& text, const CString& picture);
  // Adds days to the day number under a change guard, whatever the word held (no date
  // shifted by 1 is day 0); 0 does nothing.
  CDate& ShiftDays(int32_t days);
  // No date, under a change guard.
  void Clear();

  // The stored word: the day number, negative for none.
  int32_t GetRawValue() const { return m_Value; }

  bool IsEqual(const CDate& other) const { return m_Value == other.m_Value; }
  bool operator<(const CDate& other) const { return m_Value < other.m_Value; }
  bool operator>(const CDate& other) const { return m_Value > other.m_Value; }
  // Copies the word under a change guard.
  CDate& operator=(const CDate& other);

  // Gregorian leap years: multiples of 4, except centuries not divisible by 400.
  static bool IsLeapYear(uint32_t year);
  // The number of days in the years 1 to years.
  static uint32_t YearsToDays(uint32_t years);
  // The number of whole years before day number days (right for years 1 to 9999).
  static uint32_t DaysToYears(uint32_t days);
  // The length of month 1-12 in year (February 29 in a leap year).
  static int32_t GetMonthLength(int32_t year, int32_t month);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 4; }

  // The words as signed integers. REQUIRES: other is a CDate.
  int32_t Compare(CAnyDomain* other) override;
  CAnyDomain* GetDomainValue() override;
  // REQUIRES: other is a CDate.
  void SetValue(CAnyDomain* other) override;
  // Whether the text parses under the picture (null: "DD.MM.YYYY").
  bool IsValidString(const CString& text, const char16_t* format) override;
  // The date written under the picture without a "UTC" prefix (null or empty:
  // "DD.MM.YYYY"). Always true. Raises as CTime::ToString without a client.
  bool ToString(CString& text, const char16_t* format) override;
  void FromString(const CString& text, const char16_t* format) override;

 protected:
  static bool IsDefinite(int32_t value) { return value >= 0; }

  int32_t m_Value = kNone;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CDate);
};

}  // namespace gnx
