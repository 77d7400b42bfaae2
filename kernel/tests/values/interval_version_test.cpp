/*
 * Checks CTimeinterval and CVersion through their public calls: numbers and texts go in, parts,
 * totals and texts come out. An interval is a signed span in milliseconds, from which its parts
 * and totals are worked out. A version is three numbers and an optional style, set from a text and
 * written back in full form. Many steps reuse one object, so an expected value can depend on the
 * calls before it, above all where a refused text must leave the old value in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "gnx/testing/sink_capture.h"
#include "gnx/date.h"
#include "gnx/time.h"
#include "gnx/timeinterval.h"
#include "gnx/version.h"
#include "value_fixture.h"

namespace gnx {
namespace {

using IntervalTest = testing::ValueTest;
using VersionTest = testing::ValueTest;

TEST_F(IntervalTest, PartsAndTotals) {
  CTimeinterval t;
  // Parts and totals are cut toward zero and carry the sign: -5,400,000 ms is -1 hour and -30
  // minutes, and the total in hours is -1, not -2.
  t.SetTotalMilliseconds(-90 * 60000);
  int32_t d, h, m, s, ms;
  t.GetValue(d, h, m, s, ms);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(m, -30);
  EXPECT_EQ(t.GetTotalHours(), -1);
  EXPECT_EQ(t.GetTotalMinutes(), -90);
  t.SetValue(1, 2, 3, 4, 5);
  EXPECT_EQ(t.GetTotalMilliseconds(), 86400000 + 2 * 3600000 + 3 * 60000 + 4005);
  EXPECT_EQ(t.GetDays() * 10000 + t.GetHours() * 1000 + t.GetMinutes() * 100 + t.GetSeconds() * 10, 12340);
  EXPECT_EQ(t.GetMilliseconds(), 5);
  t.SetValue(0xFFFFFFFFu, 0, 0, 0, 0);  // computed in 64 bits
  EXPECT_EQ(t.GetTotalMilliseconds(), 0xFFFFFFFFLL * 86400000);
  t.SetTotalMilliseconds(INT64_MIN);  // no positive twin: the parts still come out
  t.GetValue(d, h, m, s, ms);
  // The milliseconds are the last three digits, 808, with the sign; the remaining
  // 9,223,372,036,854,775 seconds leave 55 after whole minutes.
  EXPECT_EQ(ms, -808);
  EXPECT_EQ(s, -55);

  CTimeinterval a, b;
  a.SetTotalMilliseconds(5000);
  b.SetTotalMilliseconds(3000);
  EXPECT_EQ((a + b).GetTotalMilliseconds(), 8000);
  EXPECT_EQ((b - a).GetTotalMilliseconds(), -2000);
  // a goes from 5000 to 2000, 5000 and 8000 while b stays 3000, which the order checks below rely
  // on.
  a -= b;
  a += b;
  a += b;
  EXPECT_EQ(a.GetTotalMilliseconds(), 8000);
  EXPECT_TRUE(b < a && a > b && !a.IsEqual(&b));
  EXPECT_EQ(a.Compare(&b), 1);
  EXPECT_EQ(b.Compare(&a), -1);
  b = a;
  EXPECT_EQ(b.Compare(&a), 0);
  b.Clear();
  EXPECT_EQ(b.GetTotalMilliseconds(), 0);

  CDate d1, d2;
  d1.SetValue(2005, 7, 5);
  d2.SetValue(2005, 7, 6);
  t.Difference(&d2, &d1);
  EXPECT_EQ(t.GetTotalMilliseconds(), 86400000);
  CTime t1, none;
  t1.SetValue(0, 0, 1, 0, true);
  t.Difference(&t1, &none);  // no time counts as its word, -1
  EXPECT_EQ(t.GetTotalMilliseconds(), 1001);
}

TEST_F(IntervalTest, TextForms) {
  // The default form holds hours, minutes and seconds only, so 26 hours read 02:00:00. At -26
  // hours the text has no sign either, while -90 minutes keep theirs.
  struct TCase {
    int64_t ms;
    const char16_t* picture;
    const char16_t* text;
  } cases[] = {
      {26 * 3600000LL, nullptr, u"02:00:00"},  // the days are not written
      {3723000, u"", u"01:02:03"},
      {-90 * 60000LL, nullptr, u"-01:30:00"},  // shorter than a day: signed
      {-26 * 3600000LL, nullptr, u"02:00:00"},
      {3723000, u"hh:mm", u"01:02"},
  };
  for (const TCase& c : cases) {
    CTimeinterval t;
    t.SetTotalMilliseconds(c.ms);
    CString text;
    EXPECT_TRUE(t.ToString(text, c.picture));
    EXPECT_EQ(Text(text), c.text) << c.ms;
  }
  CTimeinterval t;
  t.FromString(u"01::02::03", nullptr);
  EXPECT_EQ(t.GetTotalMilliseconds(), 3723000);
  t.FromString(u"2 05:00", u"D hh:mm");
  EXPECT_EQ(t.GetTotalMilliseconds(), 2 * 86400000LL + 5 * 3600000);
  // Text that does not fit changes nothing: the 2 days and 5 hours of the step before stay.
  t.FromString(u"1x", nullptr);
  EXPECT_EQ(t.GetTotalMilliseconds(), 2 * 86400000LL + 5 * 3600000);
  EXPECT_TRUE(t.IsValidString(u"anything", nullptr));
}

TEST_F(VersionTest, ReadingAndWritingTexts) {
  CVersion v;
  EXPECT_EQ(Text(v.GetVersion()), u"1.0.0");
  v.SetVersion(u"2.5");
  EXPECT_EQ(Text(v.GetVersion()), u"2.5.0");
  v.SetVersion(u"2.5.1.b");
  EXPECT_EQ(v.GetStyle(), CVersion::kBeta);
  EXPECT_EQ(Text(v.GetVersion()), u"2.5.1.b");
  v.SetVersion(u"3");  // the style stays
  EXPECT_EQ(Text(v.GetVersion()), u"3.0.0.b");
  // The style word is read without regard to case and written as one letter; what follows the
  // fourth part is ignored.
  v.SetVersion(u"2.5.1.RELEASE.ignored");
  EXPECT_EQ(Text(v.GetVersion()), u"2.5.1.r");
  v.SetVersion(u"2.5.1.Alpha");
  EXPECT_EQ(v.GetStyle(), CVersion::kAlpha);
  v.SetVersion(u"2.5.1.BETA");
  EXPECT_EQ(v.GetStyle(), CVersion::kBeta);
  v.SetVersion(u"4294967295.0.99999999999");  // beyond 32 bits: the largest number
  EXPECT_EQ(Text(v.GetVersion()), u"4294967295.0.4294967295.b");
  EXPECT_TRUE(v.IsEqual(0xFFFFFFFFu, 0, 0xFFFFFFFFu, CVersion::kNoStyle));
  EXPECT_TRUE(v.IsCompotible(&v));

  v.SetVersion(u"1.2.3");
  testing::SinkCapture sink;
  // Each bad text is reported to the sink and changes nothing, so 1.2.3 with the earlier beta
  // style survives all six.
  for (const char16_t* bad : {u"", u"x.1", u"1.2.3.gamma", u".1", u"1.-2", u"1 .2"}) v.SetVersion(bad);
  EXPECT_EQ(sink.Output(),
            "Invalid parameter ''\r\nInvalid parameter 'x.1'\r\nInvalid parameter '1.2.3.gamma'\r\n"
            "Invalid parameter '.1'\r\nInvalid parameter '1.-2'\r\nInvalid parameter '1 .2'\r\n");
  EXPECT_EQ(Text(v.GetVersion()), u"1.2.3.b");
  CString text;
  EXPECT_TRUE(v.ToString(text, u"%s"));
  EXPECT_EQ(Text(text), u"1.2.3.b");
  CString same(u"1.2.3.b"), other(u"1.2.3.B");
  EXPECT_TRUE(v.IsEqual(&same));
  EXPECT_FALSE(v.IsEqual(&other));
  EXPECT_FALSE(v.IsEqual(static_cast<const CString*>(nullptr)));
}

TEST_F(VersionTest, Compatibility) {
  CVersion v(1, 2, 3, CVersion::kNoStyle);
  // The given version must not be below v. The first number that differs decides, so 0.9.9 fails
  // on its 0 and 2.0.0 passes on its 2.
  struct TCase {
    uint32_t hi, lo, build;
    CVersion::TStyle style;
    bool compatible;
  } cases[] = {
      {1, 2, 4, CVersion::kNoStyle, true},  {1, 3, 0, CVersion::kNoStyle, true},
      {2, 0, 0, CVersion::kNoStyle, true},  {1, 2, 2, CVersion::kNoStyle, false},
      {0, 9, 9, CVersion::kNoStyle, false}, {1, 2, 3, CVersion::kNoStyle, true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(v.IsCompotible(c.hi, c.lo, c.build, c.style), c.compatible) << c.hi << "." << c.lo << "." << c.build;
  // With equal numbers the style decides, and the direction matters: release refuses beta, beta
  // accepts release, and a given kNoStyle passes.
  CVersion release(1, 2, 3, CVersion::kRelease), beta(1, 2, 3, CVersion::kBeta), plain(1, 2, 3, CVersion::kNoStyle);
  EXPECT_FALSE(release.IsCompotible(&beta));
  EXPECT_TRUE(release.IsCompotible(&plain));
  EXPECT_TRUE(beta.IsCompotible(&release));
  EXPECT_FALSE(release.IsCompotible(static_cast<const CVersion*>(nullptr)));

  CVersion one;
  EXPECT_TRUE(one.IsEqual(1, 0, 0, CVersion::kNoStyle));
  CVersion oneBeta(1, 0, 0, CVersion::kBeta);
  // A kNoStyle on the given side matches any held style, so equality is not symmetric: oneBeta
  // equals a plain 1.0.0, yet one does not equal oneBeta.
  EXPECT_TRUE(oneBeta.IsEqual(1, 0, 0, CVersion::kNoStyle));
  EXPECT_FALSE(oneBeta.IsEqual(1, 0, 0, CVersion::kAlpha));
  EXPECT_TRUE(oneBeta.IsEqual(&oneBeta));
  EXPECT_FALSE(one.IsEqual(&oneBeta));  // the given style is beta
  EXPECT_FALSE(one.IsEqual(static_cast<const CVersion*>(nullptr)));
  EXPECT_EQ(one.Compare(&oneBeta), 0);  // a version has no order as a value
}

TEST_F(VersionTest, ProductTexts) {
  CVersion v;  // the texts are heap objects: made before any text (see the fixture)
  CString* texts[] = {v.GetPlatform(),  v.GetProcessor(),   v.GetDesigner(),   v.GetCreator(),    v.GetCompany(),
                      v.GetCopyright(), v.GetTrademarks(), v.GetSupportInfo(), v.GetContactInfo()};
  for (CString* t : texts) {
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsEmpty());
  }
  // The same pointer comes back, so a text put in through texts[0] shows in the next GetPlatform.
  EXPECT_EQ(v.GetPlatform(), texts[0]);  // made once
  texts[0]->SetBuffer(u"Win9x;WinNT;WinCE");
  EXPECT_EQ(Text(*v.GetPlatform()), u"Win9x;WinNT;WinCE");
  EXPECT_EQ(v.GetPreferredSize(), 100u);
  EXPECT_EQ(v.GetVersionHi()->GetValue(), 1);
}

}  // namespace
}  // namespace gnx
