// A kernel for value tests: the object-model kernel of object_fixture.h, a clock that
// stands still, a zone of our choosing and an interface language of our choosing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../object_fixture.h"
#include "gnx/language_link.h"
#include "gnx/string.h"
#include "gnxsys/time_source.h"
#include "platform/utf16.h"

namespace gnx::testing {

// 100 ns units since 1601 of a universal date and time.
inline int64_t UtcTicks(int year, int month, int day, int hour = 0, int minute = 0) {
  // Days from civil, proleptic Gregorian, relative to 1601-01-01.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days1970 = static_cast<int64_t>(era) * 146097 + doe - 719468;
  return gnxsys::kUnixEpochTicks + (days1970 * 86400 + hour * 3600 + minute * 60) * gnxsys::kTicksPerSecond;
}

class ValueTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    gnxsys::SetClock(&m_Clock);
    UseZone(std::make_unique<gnxsys::CFixedZone>(0));
    SetLanguageSource(&m_Language);
  }
  void TearDown() override {
    SetLanguageSource(nullptr);
    gnxsys::SetTimeZone(nullptr);
    gnxsys::SetClock(nullptr);
    KernelTest::TearDown();
  }
  void UseZone(std::unique_ptr<gnxsys::CTimeZone> zone) {
    m_Zone = std::move(zone);
    gnxsys::SetTimeZone(m_Zone.get());
  }
  // A zone that many tests share: two hours east of Greenwich, no daylight time.
  void UseTwoHoursEast() { UseZone(std::make_unique<gnxsys::CFixedZone>(-120)); }

  // The kernel heap hands out blocks in steps of 4 bytes, so an object allocated after a
  // text block of 4 mod 8 bytes (or into the hole one left) may sit at an address that
  // is not 8-aligned, which the alignment sanitizer refuses for any object with a
  // virtual table. Tests therefore make their heap objects before any text.
  static std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }
  static std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

  gnxsys::CFixedClock m_Clock{UtcTicks(2026, 12, 15, 12)};
  std::unique_ptr<gnxsys::CTimeZone> m_Zone;
  FixedLanguage m_Language;
};

}  // namespace gnx::testing
