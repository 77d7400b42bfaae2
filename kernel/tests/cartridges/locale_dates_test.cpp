/*
 * Checks how locales turn times and dates into text and back. Writing starts from a moment set in
 * universal time and gives it in local time. Reading goes the other way into an existing timestamp
 * and replaces only its time or only its date. Text that does not fit the exact form is refused
 * and changes nothing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gnx/english_locale.h"
#include "gnx/timestamp.h"
#include "values/value_fixture.h"

namespace gnx {
namespace {

using LocaleDatesTest = testing::ValueTest;

TEST_F(LocaleDatesTest, EnglishWritesLocalTimesAndDates) {
  CEnglishLocale english;
  CTimestamp moment;
  // The last argument marks the parts as universal time; no offset applies yet, so 14:05:09 comes
  // out unchanged.
  moment.SetValue(2005, 7, 5, 14, 5, 9, 0, true);
  CString text;
  ASSERT_TRUE(english.GetTime(text, moment));
  EXPECT_EQ(Text(text), u"14:05:09");
  ASSERT_TRUE(english.GetShortDate(text, moment));
  // Day before month, both padded to two digits; the long form below leaves the day unpadded.
  EXPECT_EQ(Text(text), u"05/07/2005");
  ASSERT_TRUE(english.GetLongDate(text, moment));
  EXPECT_EQ(Text(text), u"5 July 2005");

  UseTwoHoursEast();
  moment.SetValue(2005, 12, 31, 23, 30, 0, 0, true);  // already the new year there
  // 23:30 plus two hours is 01:30 on the next day, so day, month and year all move on.
  ASSERT_TRUE(english.GetTime(text, moment));
  EXPECT_EQ(Text(text), u"01:30:00");
  ASSERT_TRUE(english.GetLongDate(text, moment));
  EXPECT_EQ(Text(text), u"1 January 2006");

  // A timestamp that was never set has nothing to write, and the output text stays as it was.
  CTimestamp none;
  CString keep(u"keep");
  EXPECT_FALSE(english.GetTime(keep, none));
  EXPECT_FALSE(english.GetShortDate(keep, none));
  EXPECT_FALSE(english.GetLongDate(keep, none));
  EXPECT_EQ(Text(keep), u"keep");
}

TEST_F(LocaleDatesTest, EnglishReadsOnlyItsOwnForms) {
  CEnglishLocale english;
  // Reads the timestamp back as local parts, to match the local values set and read below;
  // milliseconds are left out.
  auto parts = [](const CTimestamp& t) {
    int32_t y, mo, d, h, mi, s, ms;
    t.GetValue(y, mo, d, h, mi, s, ms, false);
    return std::vector<int32_t>{y, mo, d, h, mi, s};
  };
  CTimestamp value;
  value.SetValue(2010, 3, 4, 8, 9, 10, 0, false);

  ASSERT_TRUE(english.GetTime(value, CString(u"23:59:58")));  // the date stays
  EXPECT_EQ(parts(value), (std::vector<int32_t>{2010, 3, 4, 23, 59, 58}));
  // 2004 is a leap year, so 29 February is accepted; the same day in 2005 is refused below.
  ASSERT_TRUE(english.GetShortDate(value, CString(u"29/02/2004")));  // the time stays
  EXPECT_EQ(parts(value), (std::vector<int32_t>{2004, 2, 29, 23, 59, 58}));
  // The month's name is matched without regard to case.
  ASSERT_TRUE(english.GetLongDate(value, CString(u"31 december 1999")));
  EXPECT_EQ(parts(value), (std::vector<int32_t>{1999, 12, 31, 23, 59, 58}));
  // A padded day is read here, although writing gives "5 July 2005".
  ASSERT_TRUE(english.GetLongDate(value, CString(u"05 July 2005")));
  EXPECT_EQ(parts(value), (std::vector<int32_t>{2005, 7, 5, 23, 59, 58}));

  // Taken once; the comparison after the loops shows that none of the refused texts changed a
  // part.
  const std::vector<int32_t> before = parts(value);
  // Hour 24, a one-digit hour, minute 60, missing seconds, a trailing space and no text at all.
  for (const char16_t* bad : {u"24:00:00", u"1:02:03", u"12:60:00", u"12:00", u"12:00:00 ", u""})
    EXPECT_FALSE(english.GetTime(value, CString(bad)));
  // Days that their month lacks, one-digit parts, day 0, month 13 and a two-digit year.
  for (const char16_t* bad : {u"29/02/2005", u"5/7/2005", u"31/04/2005", u"00/01/2005", u"01/13/2005", u"01/01/05"})
    EXPECT_FALSE(english.GetShortDate(value, CString(bad)));
  // An unknown month, day 32, the month first, no year, a three-digit day and a double space.
  for (const char16_t* bad : {u"1 Smarch 2000", u"32 July 2005", u"July 5 2005", u"5 July", u"123 July 2005",
                              u"5  July 2005"})
    EXPECT_FALSE(english.GetLongDate(value, CString(bad)));
  EXPECT_EQ(parts(value), before);

  // The base locale refuses even well-formed text and leaves both outputs alone.
  CAnyLocale base;
  CString keep(u"keep");
  EXPECT_FALSE(base.GetTime(keep, value));
  EXPECT_FALSE(base.GetShortDate(keep, value));
  EXPECT_FALSE(base.GetLongDate(keep, value));
  EXPECT_FALSE(base.GetTime(value, CString(u"10:00:00")));
  EXPECT_FALSE(base.GetShortDate(value, CString(u"01/01/2001")));
  EXPECT_FALSE(base.GetLongDate(value, CString(u"1 May 2001")));
  EXPECT_EQ(Text(keep), u"keep");
  EXPECT_EQ(parts(value), before);
}

}  // namespace
}  // namespace gnx
