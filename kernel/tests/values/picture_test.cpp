/*
 * Checks how CTimestamp reads a text by a picture such as DD.MM.YYYY and writes parts back by one.
 * Parse hands StringToValue a set of parts that start at a marker value, so a test sees which
 * parts were set as well as what they hold. Tables fix the exact results, accepted or refused; the
 * fuzz run checks only ranges, as its inputs have no known answer. The clock and the language come
 * from the fixture, so a test sets them before the call that depends on them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "gnx/timestamp.h"
#include "value_fixture.h"

namespace gnx {
namespace {

class PictureTest : public testing::ValueTest {
 protected:
  // Outside the range of the parts and different from -1, which the writer takes as a missing
  // part, so a part the parser left alone cannot pass for one it read.
  static constexpr int32_t kUntouched = -99;
  struct TParts {
    int32_t year = kUntouched, month = kUntouched, day = kUntouched, hour = kUntouched, minute = kUntouched,
            second = kUntouched, millisecond = kUntouched;
  };
  static bool Parse(const char16_t* text, const char16_t* picture, TParts& p) {
    return CTimestamp::StringToValue(CString(text), CString(picture), p.year, p.month, p.day, p.hour, p.minute,
                                     p.second, p.millisecond);
  }
};

TEST_F(PictureTest, ParsingTable) {
  constexpr int32_t U = kUntouched;
  // A refusal keeps the parts read before it: "23:60" answers false but leaves hour 23. A
  // two-digit field passes over separators between its digits, which makes 12 of "1 2" and the
  // refused 72 of "7.20". Running out of text is no error: "14" fills only the hour.
  struct TCase {
    const char16_t* text;
    const char16_t* picture;
    bool ok;
    int32_t year, month, day, hour, minute, second, millisecond;
  } cases[] = {
      {u"05.07.2005", u"DD.MM.YYYY", true, 2005, 7, 5, U, U, U, 0},
      {u"5.07.2005", u"DD.MM.YYYY", true, 2005, 7, 5, U, U, U, 0},
      {u"5.7.2005", u"DD.MM.YYYY", false, U, U, 5, U, U, U, 0},  // "7" and "20" make 72
      {u"14:05:09", u"hh:mm:ss", true, U, U, U, 14, 5, 9, 0},
      {u"14", u"hh:mm:ss", true, U, U, U, 14, U, U, 0},
      {u"", u"hh:mm:ss", true, U, U, U, U, U, U, 0},
      {u"12:3x", u"hh:mm", false, U, U, U, 12, U, U, 0},
      {u"05-Jul-05", u"DD-MMM-YY", true, 2005, 7, 5, U, U, U, 0},  // the clock's century
      {u"05-июл-05", u"DD-MMM-YY", true, 2005, 7, 5, U, U, U, 0},
      {u"05-Лип-05", u"DD-MMM-YY", true, 2005, 7, 5, U, U, U, 0},
      {u"05-ЛИС-05", u"DD-MMM-YY", true, 2005, 11, 5, U, U, U, 0},
      {u"05-Xyz-05", u"DD-MMM-YY", false, U, U, 5, U, U, U, 0},
      {u"5 july 2005", u"D MMMM YYYY", true, 2005, 7, 5, U, U, U, 0},
      {u"5 juli 2005", u"D MMMM YYYY", false, U, U, 5, U, U, U, 0},
      {u"5 July", u"D MMMM YYYY", true, U, 7, 5, U, U, U, 0},  // the text's end ends the word
      {u"231500", u"UTChhmmss", true, U, U, U, 23, 15, 0, 0},
      {u"24:00", u"hh:mm", false, U, U, U, U, U, U, 0},
      {u"23:60", u"hh:mm", false, U, U, U, 23, U, U, 0},
      {u"00.07.2005", u"DD.MM.YYYY", false, U, U, U, U, U, U, 0},
      {u"32.07.2005", u"DD.MM.YYYY", false, U, U, U, U, U, U, 0},
      {u"01.13.2005", u"DD.MM.YYYY", false, U, U, 1, U, U, U, 0},
      {u"01.1 2.2005", u"DD.MM.YYYY", true, 2005, 12, 1, U, U, U, 0},  // separators inside digits
      {u"xx7/3a", u"D/M", false, U, U, 7, U, U, U, 0},  // letters: the day skips, the month refuses
      {u"7/3", u"D/M", true, U, U, 7, U, U, U, 0},      // the month needs two digits
      {u"7/03 trailing text", u"D/MM", true, U, 3, 7, U, U, U, 0},
      {u"2005-07-05T14:05", u"YYYY-MM-DDThh:mm", true, 2005, 7, 5, 14, 5, U, 0},
      {u"1:2", u"h:m", true, U, U, U, 1, U, U, 0},  // one "m" still needs two digits
      {u"1:02", u"h:m", true, U, U, U, 1, 2, U, 0},
      {u"9", u"hh:mm", true, U, U, U, 9, U, U, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(std::u16string(c.text) + u" / " + c.picture));
    TParts p;
    EXPECT_EQ(Parse(c.text, c.picture, p), c.ok);
    EXPECT_EQ(p.year, c.year);
    EXPECT_EQ(p.month, c.month);
    EXPECT_EQ(p.day, c.day);
    EXPECT_EQ(p.hour, c.hour);
    EXPECT_EQ(p.minute, c.minute);
    EXPECT_EQ(p.second, c.second);
    EXPECT_EQ(p.millisecond, c.millisecond);
  }
}

TEST_F(PictureTest, InvalidPicturesReadNothing) {
  for (const char16_t* picture :
       {u"", u"YYYY", u"hh:hh", u"DDD.MM", u"MMMMM.YY", u"YYYYY.MM", u"hh:mm:mm", u"ss.sss", u"HH:mm", u"UTC",
        u"hh:mm:hh"}) {
    TParts p;
    EXPECT_FALSE(Parse(u"01.02.2003 04:05:06", picture, p)) << U8(picture);
    // A bad picture is refused before any part is set, even the milliseconds, which the pictures
    // in the table above set to 0 whether or not the text is accepted.
    EXPECT_EQ(p.millisecond, kUntouched);
  }
  TParts p;  // as many fields as the letters allow
  EXPECT_TRUE(Parse(u"1", u"D M Y h m s D M Y h m s M Y M Y", p));
  EXPECT_EQ(p.day, 1);
}

TEST_F(PictureTest, TwoDigitYearsTakeTheClocksCentury) {
  m_Clock.Set(testing::UtcTicks(1999, 6, 1));
  TParts p;
  EXPECT_TRUE(Parse(u"05", u"D.YY", p));  // "05" is the day; the year is not reached
  // The year takes the clock's century as it is: 05 read in 1999 is 1905, not the nearer 2005.
  EXPECT_TRUE(Parse(u"1.05", u"D.YY", p));
  EXPECT_EQ(p.year, 1905);
}

TEST_F(PictureTest, MonthWordsLongerThanTheFieldBufferAreRefused) {
  TParts p;
  // A word too long for the buffer fails the parse; it is not cut down to something that might
  // match a name.
  EXPECT_FALSE(Parse(u"5 Septemberrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr 2005", u"D MMMM YYYY", p));
  EXPECT_EQ(p.month, kUntouched);
  EXPECT_FALSE(Parse(u"5 Septemberxxxxxxxx 2005", u"D MMMM YYYY", p));  // 19 units: read, unknown
  EXPECT_TRUE(Parse(u"5 SEPTEMBER 2005", u"D MMMM YYYY", p));
  EXPECT_EQ(p.month, 9);
}

TEST_F(PictureTest, WritingInTheThreeLanguages) {
  struct TCase {
    const char16_t* picture;
    // Year, month, day, hour, minute, second; -1 means the part is missing.
    int32_t parts[6];
    const char16_t* texts[3];  // Russian, Ukrainian, English
  } cases[] = {
      {u"DD.MM.YY  hh:mm:ss",
       {2005, 7, 5, 14, 5, 9},
       {u"05.07.05  14:05:09", u"05.07.05  14:05:09", u"05.07.05  14:05:09"}},
      {u"DD.MM.YYYY", {2005, 7, 5, -1, -1, -1}, {u"05.07.2005", u"05.07.2005", u"05.07.2005"}},
      {u"hh:mm:ss", {-1, -1, -1, 9, 0, 59}, {u"09:00:59", u"09:00:59", u"09:00:59"}},
      {u"DD MMMM YYYY", {2005, 7, 5, -1, -1, -1}, {u"05 июля 2005", u"05 липня 2005", u"05 July 2005"}},
      {u"MMMM", {2005, 3, 1, -1, -1, -1}, {u"Март", u"березень", u"March"}},
      {u"DD-MMM-YY", {2005, 11, 5, -1, -1, -1}, {u"05-Ноя-05", u"05-Лис-05", u"05-Nov-05"}},
      {u"hh::mm::ss", {-1, -1, -1, 2, 0, 0}, {u"02:00:00", u"02:00:00", u"02:00:00"}},
      {u"'at' hh", {-1, -1, -1, 7, 0, 0}, {u"at 07", u"at 07", u"at 07"}},
      // The output holds n + n/2 + 4 units: a name longer than that does not fit.
      {u"MMMM", {2005, 9, 1, -1, -1, -1}, {u"Сентябрь", u"вересень", u"September"}},
      {u"DDDD", {2005, 7, 3, -1, -1, -1}, {u"", u"неділя", u"Sunday"}},
  };
  // For a picture of 4 letters the output holds 4 + 2 + 4 = 10 units: "September" with 9 fits,
  // while the longer Russian name of Sunday gives an empty text. Russian and Ukrainian months
  // change form beside a day: "DD MMMM" gives "июля", "MMMM" alone "Март".
  for (const TCase& c : cases) {
    for (int language = 0; language < 3; ++language) {
      // Set before ValueToString, which picks the names by the current language; the same number
      // is the index into texts.
      m_Language.m_Language = language;
      SCOPED_TRACE(U8(std::u16string(c.picture) + u" in " + char16_t(u'0' + language)));
      const int32_t* p = c.parts;
      EXPECT_EQ(Text(CTimestamp::ValueToString(CString(c.picture), p[0], p[1], p[2], p[3], p[4], p[5])),
                c.texts[language]);
    }
  }
}

// Garbage, truncated and long input: the parser answers without reading past its
// buffers, and a text it accepted leaves every part it set in range.
TEST_F(PictureTest, FuzzedTextsAndPictures) {
  // The fixed seed and plain remainders of mt19937 give the same inputs on every run, so a failure
  // can be repeated.
  std::mt19937 rng(20051207);
  const char16_t alphabet[] = u"0123456789.:-/ DMYyhmsdUTCxЛипJanuary\u00ff\u0100_\t";
  const size_t letters = std::char_traits<char16_t>::length(alphabet);
  const char16_t* pictures[] = {u"DD.MM.YYYY", u"hh:mm:ss", u"DD-MMM-YY", u"D MMMM YYYY", u"UTChhmmss",
                                u"DD.MM.YY  hh:mm:ss", u"YYYY-MM-DDThh:mm"};
  const auto randomText = [&](size_t maxLength) {
    std::u16string s(rng() % (maxLength + 1), u' ');
    // About one unit in eight is drawn from the whole range below the surrogates; the others come
    // from digits, separators and the letters of pictures and months, which get further into the
    // parser.
    for (char16_t& c : s) c = rng() % 8 == 0 ? static_cast<char16_t>(rng() % 0xD800) : alphabet[rng() % letters];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const bool randomPicture = round % 3 == 0;
    const std::u16string picture = randomPicture ? randomText(30) : std::u16string(pictures[rng() % 7]);
    std::u16string text = randomText(round % 50 == 0 ? 400 : 40);
    // A cut of a well-formed text of 42 units: the length is 0 to 41, so at least the last unit is
    // missing.
    if (round % 5 == 1) text = std::u16string(u"05.07.2005 14:05:09  05-Jul-05 5 July 2005").substr(0, rng() % 42);
    TParts p;
    if (!Parse(text.c_str(), picture.c_str(), p)) continue;
    EXPECT_EQ(p.millisecond, 0);
    // An accepted text may end early, so a part may still hold the marker.
    EXPECT_TRUE(p.month == kUntouched || (p.month >= 1 && p.month <= 12));
    EXPECT_TRUE(p.day == kUntouched || (p.day >= 1 && p.day <= 31));
    EXPECT_TRUE(p.hour == kUntouched || (p.hour >= 0 && p.hour <= 23));
    EXPECT_TRUE(p.minute == kUntouched || (p.minute >= 0 && p.minute <= 59));
    EXPECT_TRUE(p.second == kUntouched || (p.second >= 0 && p.second <= 59));
    EXPECT_TRUE(p.year == kUntouched || (p.year >= 0 && p.year <= 9999));
    if (round % 7 == 0) {
      // Missing parts go in as -1, the writer's own mark. The call only has to return, so its
      // result is dropped.
      const int32_t y = p.year, mo = p.month;
      (void)CTimestamp::ValueToString(CString(picture.c_str()), y == kUntouched ? -1 : y, mo == kUntouched ? -1 : mo, 1, 0, 0, 0);
    }
  }
}

}  // namespace
}  // namespace gnx
