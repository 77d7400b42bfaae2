/*
 * Checks the boolean, integer, float and enumeration values: how they read and write texts by a
 * picture, compare, and record changes. For numbers the two ways in from text differ: FromString
 * can refuse a text and keep the old value, while SetValue with a CString converts what it can and
 * stores a result even when there is no number. Many checks use values on the stack; Records needs
 * a heap object, which it marks as stored and changes inside a transaction. TColour supplies its
 * own item list to the enumeration code, from objects the test makes first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gnx/testing/sink_capture.h"
#include "gnx/boolean.h"
#include "gnx/date.h"
#include "gnx/enum.h"
#include "gnx/float.h"
#include "gnx/integer.h"
#include "gnx/ptr.h"
#include "value_fixture.h"

namespace gnx {
namespace {

using testing::FakeTransaction;

class ScalarTest : public testing::ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    m_Directory.m_All = {&m_Transaction};
  }
  // Whether running change on a stored heap object records it in a transaction.
  template <class T, class F>
  bool Records(T* value, F change) {
    MarkStored(value);
    // The transaction is shared by the calls, so what an earlier change recorded must go first, or
    // an unchanged value would seem recorded.
    m_Transaction.m_Modified.clear();
    m_Directory.Begin(&m_Transaction);
    change(*value);
    m_Directory.End();
    return !m_Transaction.m_Modified.empty();
  }
  FakeTransaction m_Transaction{2};
};

TEST_F(ScalarTest, BooleanTextsFollowThePicture) {
  CBoolean b;
  CString text;
  EXPECT_TRUE(b.ToString(text, nullptr));
  EXPECT_EQ(Text(text), u"false");
  // The word before the slash stands for true, the one after it for false.
  b.ToString(text, u"on/off");
  EXPECT_EQ(Text(text), u"off");
  b.SetValue(true);
  b.ToString(text, u"yes/no");
  EXPECT_EQ(Text(text), u"yes");
  b.ToString(text, u"yes");  // no separator: the default texts
  EXPECT_EQ(Text(text), u"true");
  b.ToString(text, u"");
  EXPECT_EQ(Text(text), u"true");
  EXPECT_TRUE(b.GetInscription(text));
  EXPECT_EQ(Text(text), u"true");

  // Reading asks whether the text starts with the picture's true word, so "yesss" is true and "ye"
  // false. In "/x" that word is empty, and any text starts with it.
  struct TCase {
    const char16_t* text;
    const char16_t* picture;
    bool expected;
  } cases[] = {
      {u"True", nullptr, false},  // the default picture compares with case
      {u"true", nullptr, true},     {u"trueish", nullptr, true},  // a prefix is enough
      {u"tru", nullptr, false},     {u"ye", u"yes/no", false},    {u"yes", u"yes/no", true},
      {u"yesss", u"yes/no", true},  {u"no", u"yes/no", false},    {u"", u"/x", true},  // separator at 0
      {u"true", u"", true},        {u"x", u"", false},  // empty picture: no separator
  };
  for (const TCase& c : cases) {
    // Starts at the opposite of the expected value, so a FromString that stored nothing would
    // fail.
    CBoolean v(!c.expected);
    v.FromString(c.text, c.picture);
    EXPECT_EQ(v.GetValue(), c.expected) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }

  // Without a picture the text is compared with "true" in any case, unlike FromString above;
  // another word such as "yes" gives false.
  CBoolean s(CString(u"True"));
  EXPECT_TRUE(s.GetValue());
  s.SetValue(CString(u"yes"));
  EXPECT_FALSE(s.GetValue());
  s.SetValue(CString(u"tRUE"));
  EXPECT_TRUE(s.GetValue());
  s.SetValue(CString(u""));
  EXPECT_FALSE(s.GetValue());
}

TEST_F(ScalarTest, BooleanCompareAndCopy) {
  CBoolean f(false), t(true);
  EXPECT_EQ(f.Compare(&t), -1);
  EXPECT_EQ(t.Compare(&f), 1);
  EXPECT_EQ(t.Compare(&t), 0);
  CPtr<CBoolean> copy(static_cast<CBoolean*>(t.GetDomainValue()));
  EXPECT_TRUE(copy->GetValue());
  f.SetValue(&t);
  EXPECT_TRUE(f.GetValue());
}

TEST_F(ScalarTest, IntegerSettersAndTexts) {
  CInteger i(7);
  i.FromString(u"-5", nullptr);  // not digits alone: unchanged
  EXPECT_EQ(i.GetValue(), 7);
  // FromString takes digits alone: a sign, a space, a point or an empty text makes it keep the 7.
  for (const char16_t* unchanged : {u"", u" 5", u"5.0", u"+5"}) {
    i.FromString(unchanged, nullptr);
    EXPECT_EQ(i.GetValue(), 7);
  }
  i.FromString(u"42", u"%s");  // the picture plays no part
  EXPECT_EQ(i.GetValue(), 42);

  // SetValue is looser: it reads the leading number, stores 0 when there is none, and stops at the
  // largest value, as the last text is 10^19 and the limit is 2^63 - 1.
  struct TCase {
    const char16_t* text;
    int64_t expected;
  } cases[] = {{u"-5", -5},  {u"-3", -3}, {u"12.9", 12}, {u"12abc", 12}, {u"abc", 0}, {u"", 0},
               {u"-12,9", -12}, {u"10000000000000000000", std::numeric_limits<int64_t>::max()}};
  for (const TCase& c : cases) {
    CInteger v(1);
    v.SetValue(CString(c.text));
    EXPECT_EQ(v.GetValue(), c.expected);
  }

  CString text;
  CInteger big(int64_t{1} << 40), minus(-1), least(std::numeric_limits<int64_t>::min());
  big.ToString(text, nullptr);
  EXPECT_EQ(Text(text), u"1099511627776");
  minus.ToString(text, u"");
  EXPECT_EQ(Text(text), u"-1");
  least.ToString(text, nullptr);
  EXPECT_EQ(Text(text), u"-9223372036854775808");
  EXPECT_EQ(big.GetDoubleValue(), 1099511627776.0);
  EXPECT_EQ(big.GetIntegerValue(), int64_t{1} << 40);
}

// Pictures of numbers come from stored metadata: only a picture with exactly one
// conversion of the number's kind reaches the formatter; any other gives the default.
TEST_F(ScalarTest, NumberPicturesReachTheFormatterOnlyWhenSafe) {
  // 0x100000007 is 4294967303, and its low 32 bits are 7. "%d" prints 7, while "%I64d" prints the
  // whole number, which is also the default text; a 7 therefore shows that the picture was used.
  // The float's default has six decimals, so "02.50" shows the same for "%05.2f".
  struct TCase {
    const char16_t* picture;
    const char16_t* integerText;  // of 0x1_0000_0007 (a value beyond 32 bits)
    const char16_t* floatText;    // of 2.5
  } cases[] = {
      {u"%d", u"7", u"2.500000"},
      {u"%I64d", u"4294967303", u"2.500000"},
      {u"[%5d]", u"[    7]", u"2.500000"},
      {u"%05.2f", u"4294967303", u"02.50"},
      {u"%.1e", u"4294967303", u"2.5"},  // floating directives give fixed-point text
      {u"%x", u"7", u"2.500000"},
      {u"%I64X", u"100000007", u"2.500000"},
      {u"%-+4d%%", u"+7  %", u"2.500000"},
      {u"%s", u"4294967303", u"2.500000"},
      {u"%S%S", u"4294967303", u"2.500000"},
      {u"%n", u"4294967303", u"2.500000"},
      {u"%*d", u"4294967303", u"2.500000"},
      {u"%d%d", u"4294967303", u"2.500000"},
      {u"%ld", u"4294967303", u"2.500000"},
      {u"%I64f", u"4294967303", u"2.500000"},
      {u"%f%s", u"4294967303", u"2.500000"},
      {u"%", u"4294967303", u"2.500000"},
      {u"%%", u"4294967303", u"2.500000"},  // no conversion at all
      {u"no directive", u"4294967303", u"2.500000"},
      {u"%.*f", u"4294967303", u"2.500000"},
      {u"%c", u"4294967303", u"2.500000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture, c.picture + std::char_traits<char16_t>::length(c.picture)));
    CString text;
    CInteger i(0x100000007LL);
    EXPECT_TRUE(i.ToString(text, c.picture));
    EXPECT_EQ(Text(text), c.integerText);
    CFloat f(2.5);
    EXPECT_TRUE(f.ToString(text, c.picture));
    EXPECT_EQ(Text(text), c.floatText);
  }
  CInteger negative(-2);
  CString text;
  negative.ToString(text, u"%u");  // the low 32 bits, as the device printed them
  EXPECT_EQ(Text(text), u"4294967294");
}

TEST_F(ScalarTest, FloatTextsAndMissingValues) {
  CString text(u"old");
  // The largest float and the largest double stand for a missing value: writing succeeds and
  // clears the text. It starts as "old" so that an untouched text would show.
  CFloat single(3.4028234663852886e38), largest(std::numeric_limits<double>::max()), zero;
  EXPECT_TRUE(single.ToString(text, nullptr));
  EXPECT_TRUE(text.IsEmpty());
  text = u"old";
  EXPECT_TRUE(largest.ToString(text, u"%f"));
  EXPECT_TRUE(text.IsEmpty());
  zero.ToString(text, nullptr);
  EXPECT_EQ(Text(text), Text(CString::Format(u"%f", 0.0)));

  CFloat f(1.5);
  f.FromString(u"", nullptr);
  EXPECT_EQ(f.GetValue(), 1.5);
  // A comma counts as the decimal point, and reading stops at the x.
  f.FromString(u"-2,25x", nullptr);
  EXPECT_EQ(f.GetValue(), -2.25);
  f.SetValue(CString(u""));
  EXPECT_EQ(f.GetValue(), 0.0);
  EXPECT_FALSE(f.IsValidString(u"", nullptr));
  EXPECT_TRUE(f.IsValidString(u"x", nullptr));

  // The fraction is cut toward zero, a value too large gives the largest integer, and not-a-number
  // gives 0.
  CFloat down(-7.9), huge(1e300), nan(std::nan(""));
  EXPECT_EQ(down.GetIntegerValue(), -7);
  EXPECT_EQ(huge.GetIntegerValue(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(nan.GetIntegerValue(), 0);

  const double inf = std::numeric_limits<double>::infinity();
  CFloat plus(inf), minus(-inf), lowest(std::numeric_limits<double>::lowest());
  // IsNaN answers true for the infinities too, but not for the largest and lowest finite doubles,
  // though the largest is written as missing.
  EXPECT_TRUE(plus.IsInfiniteMax() && plus.IsNaN() && !plus.IsInfiniteMin());
  EXPECT_TRUE(minus.IsInfiniteMin() && minus.IsNaN());
  EXPECT_FALSE(lowest.IsNaN() || largest.IsNaN());
}

TEST_F(ScalarTest, NumbersCompareAcrossKinds) {
  CInteger five(5);
  CFloat fiveNine(5.9), nan(std::nan(""));
  CPtr<CFloat> copy(static_cast<CFloat*>(fiveNine.GetDomainValue()));
  EXPECT_EQ(copy->Compare(&fiveNine), 0);
  CString word(u"9");
  // The left side's kind decides how the right is read, so the order is not symmetric: 5 against
  // 5.9 compares 5 with 5, but 5.9 against 5 compares 5.9 with 5.0.
  EXPECT_EQ(five.Compare(&fiveNine), 0);  // reads the float's integer value, 5
  EXPECT_EQ(fiveNine.Compare(&five), 1);  // reads the integer's double, 5.0
  EXPECT_EQ(five.Compare(&word), 1);      // kinds without numbers answer 0
  CDate date;
  date.SetValue(2005, 7, 5);
  EXPECT_EQ(five.Compare(&date), 1);
  EXPECT_EQ(fiveNine.Compare(&nan), 1);  // unordered
  CInteger minus(-1);
  EXPECT_EQ(minus.Compare(&word), -1);
}

TEST_F(ScalarTest, SettersRecordOnlyChanges) {
  auto* b = new CBoolean(true);
  auto* i = new CInteger(3);
  auto* f = new CFloat(0.5);
  EXPECT_FALSE(Records(b, [](CBoolean& v) { v.SetValue(true); }));
  EXPECT_TRUE(Records(b, [](CBoolean& v) { v.SetValue(false); }));
  // The boolean's text always stores.
  EXPECT_TRUE(Records(b, [](CBoolean& v) { v.FromString(u"false", nullptr); }));
  // The text reads as 3, the value already held, so nothing is recorded: what counts is the
  // resulting number, not that a setter ran.
  EXPECT_FALSE(Records(i, [](CInteger& v) { v.SetValue(CString(u"3")); }));
  EXPECT_TRUE(Records(i, [](CInteger& v) { v.SetValue(int64_t{4}); }));
  EXPECT_FALSE(Records(f, [](CFloat& v) { v.SetValue(0.5); }));
  EXPECT_TRUE(Records(f, [](CFloat& v) { v.FromString(u"1", nullptr); }));
  delete b;
  delete i;
  delete f;
}

// An enumeration kind whose class declares the given items.
class TColour : public CEnum {
 public:
  explicit TColour(std::vector<CAnyDomain*> items, bool hasClass = true) : m_Items(std::move(items)), m_HasClass(hasClass) {}
  CAnyDomain* Item() { return m_Value.IsExist() ? GetValue() : nullptr; }

 protected:
  // Answers for the class. True with an empty list allows no value; false means there is no class,
  // and then values are not limited.
  bool DoGetItems(std::vector<CAnyDomain*>& items) override {
    items = m_Items;
    return m_HasClass;
  }

 private:
  std::vector<CAnyDomain*> m_Items;
  bool m_HasClass;
};

TEST_F(ScalarTest, EnumerationTakesOnlyItsItems) {
  // Heap objects first (see the fixture).
  auto* red = new CInteger(1);
  // green and two are both 2 but separate objects, so the checks below can tell a match by value
  // from a match by address.
  auto* green = new CInteger(2);
  auto* two = new CInteger(2);
  auto* three = new CInteger(3);
  TColour colour({red, green});
  EXPECT_EQ(colour.GetValue(), nullptr);
  colour.SetValue(two);
  EXPECT_EQ(colour.GetValue(), two);  // the given object itself, not the item
  CPtr<CEnum> copy(static_cast<CEnum*>(colour.GetDomainValue()));
  EXPECT_EQ(copy->GetValue(), two);  // shares the item
  colour.SetValue(three);
  EXPECT_EQ(colour.GetValue(), two);  // outside the items: kept

  CString text;
  EXPECT_TRUE(colour.ToString(text, nullptr));
  EXPECT_EQ(Text(text), u"2");
  EXPECT_TRUE(colour.IsValidString(u"anything", nullptr));  // integers take every text
  // The text goes to the held integer without a check against the items, so colour now holds 9,
  // and so does copy, which shares the object.
  colour.FromString(u"9", nullptr);  // changes the item itself
  EXPECT_EQ(two->GetValue(), 9);

  TColour none({});
  EXPECT_FALSE(none.ToString(text, nullptr));
  none.FromString(u"5", nullptr);  // nothing without an item
  EXPECT_FALSE(none.IsValidString(u"1", nullptr));
  none.SetValue(red);
  EXPECT_EQ(none.GetValue(), nullptr);

  // Ordering: empty after set; two set ones by their items.
  TColour other({red, green});
  EXPECT_EQ(none.Compare(&none), 0);
  EXPECT_EQ(none.Compare(&colour), 1);
  EXPECT_EQ(colour.Compare(&none), -1);
  other.SetValue(red);
  EXPECT_EQ(other.Compare(&colour), -1);

  // Without a class: any value is taken; the check goes to the current item.
  TColour loose({}, false);
  // With no class and no item yet the answer is false; once three is held, that integer decides
  // and takes the text.
  EXPECT_FALSE(loose.IsValidString(u"1", nullptr));
  loose.SetValue(three);
  EXPECT_EQ(loose.GetValue(), three);
  EXPECT_TRUE(loose.IsValidString(u"1", nullptr));
}

}  // namespace
}  // namespace gnx
