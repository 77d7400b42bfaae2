// House numbers: their parts, delimiters and values; a street's house-number order,
// its even and odd sides, and the lookup of a number text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/array.h"
#include "gnxgeo/address.h"
#include "gnxgeo/street.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

std::string Text(const CString& s) { return platform::ToUtf8(s.GetBuffer()); }

class HouseNumberTest : public testing::GeoTest {
 protected:
  // The size is set in the constructor because gtest builds the fixture before it calls SetUp.
  HouseNumberTest() { m_HeapSize = 1 << 26; }
  // Streets keep their lists off the kernel heap: each goes before the heap does.
  void TearDown() override {
    for (CStreet* s : m_Streets) delete s;
    testing::GeoTest::TearDown();
  }
  // The new street is recorded in m_Streets and returned in one step, since emplace_back gives a
  // reference to the element it added.
  CStreet* NewStreet() { return m_Streets.emplace_back(new CStreet); }

  // The default first street 1 matches the default id of Street(), so a number put on such a
  // street is sorted there by its first part. The fixture keeps no list of addresses and does not
  // delete them.
  CAddress* Address(const char16_t* text, int16_t street1 = 1, int16_t street2 = 0) {
    auto* a = new CAddress;
    a->SetAddress(CString(text));
    a->SetStreets(street1, street2);
    return a;
  }
  // A street of id 1 holding the numbers in this stored order.
  CStreet* Street(std::initializer_list<const char16_t*> numbers, int32_t id = 1) {
    CStreet* s = NewStreet();
    s->SetID(id);
    for (const char16_t* n : numbers) s->GetAddresses()->DoAppend(Address(n));
    return s;
  }
  // Joins the numbers in whatever order the street gives them at the moment and does not sort by
  // itself. GetNumber without a street id gives the text as it was set, so a corner house is not
  // turned round here.
  static std::string Sorted(CStreet* s) {
    std::string out;
    for (uint32_t i = 0; i < static_cast<uint32_t>(s->GetAddressCount()); ++i) {
      CString n;
      s->GetAddress(i)->GetNumber(n);
      out += (out.empty() ? "" : " ") + Text(n);
    }
    return out;
  }
  // Joins one side of the street in list order. The count and the getter must be of the same side,
  // because a position at or past the count gives null.
  static std::string Side(CStreet* s, bool even) {
    std::string out;
    const int32_t count = even ? s->GetEvenAddressCount() : s->GetOddAddressCount();
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
      CString n;
      (even ? s->GetEvenAddress(i) : s->GetOddAddress(i))->GetNumber(n);
      out += (out.empty() ? "" : " ") + Text(n);
    }
    return out;
  }

  // Owns the streets made by NewStreet. TearDown deletes each one, so a test must not delete them
  // itself.
  std::vector<CStreet*> m_Streets;
};

TEST_F(HouseNumberTest, PartsDelimitersAndValues) {
  const struct {
    const char16_t* text;
    const char* first;   // null: none
    const char* second;  // null: none
    char16_t delimiter;
    int16_t value1, value2;
  } cases[] = {
      {u"12", "12", nullptr, 0, 12, -1},
      {u"12\u0410", "12\u0410", nullptr, 0, 12, -1},
      {u"12\u0410/5", "12\u0410", "5", u'/', 12, 5},
      {u"12-3\u0411", "12", "3\u0411", u'-', 12, 3},
      {u"12/", "12", nullptr, u'/', 12, -1},
      {u"/5", nullptr, nullptr, 0, -1, -1},
      {u"\u041012", nullptr, nullptr, 0, -1, -1},
      {u"12a", "12", nullptr, 0, 12, -1},                  // a small Latin letter ends the part
      {u"7\u0430", "7\u0430", nullptr, 0, 7, -1},          // the small а belongs to it
      {u"7\u0431", "7", nullptr, 0, 7, -1},                // other small Cyrillic letters do not
      {u"7\u042F\u0430/9", "7\u042F\u0430", "9", u'/', 7, 9},
      {u"12/\u0410", "12", nullptr, u'/', 12, -1},         // no digit after the delimiter
      {u"12 /5", "12", nullptr, 0, 12, -1},
      {u"3/4/5", "3", "4", u'/', 3, 4},                    // nothing after the second part counts
      {u"", nullptr, nullptr, 0, -1, -1},
      {u"32767", "32767", nullptr, 0, 32767, -1},
      {u"40000/65536", "40000", "65536", u'/', 32767, 32767},  // held at the 16-bit limit
      {u"99999999999999999999", "99999999999999999999", nullptr, 0, 32767, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.text));
    CAddress* a = Address(c.text);
    // The strings start with a marker, so a part that is absent must both answer false and leave
    // the caller's string alone. For "/5" both strings still read "untouched".
    CString first(u"untouched"), second(u"untouched");
    EXPECT_EQ(a->GetNumber1(first), c.first != nullptr);
    EXPECT_EQ(Text(first), c.first ? c.first : "untouched");
    EXPECT_EQ(a->GetNumber2(second), c.second != nullptr);
    EXPECT_EQ(Text(second), c.second ? c.second : "untouched");
    // The delimiter is reported even when no second part follows, as in "12/", but it is 0 when
    // there is no first part, as in "/5".
    EXPECT_EQ(a->GetDelimiter(), c.delimiter);
    // Without an argument the same names return values instead of texts: -1 for an absent part,
    // and at most 32767, so "40000" keeps its full text but has the value 32767.
    EXPECT_EQ(a->GetNumber1(), c.value1);
    EXPECT_EQ(a->GetNumber2(), c.value2);
  }
}

// Read from its first street, the number stands as written. From another id the two parts change
// places around the same delimiter, and this holds for id 3 too, which is neither of the two
// streets. A number with one part reads the same from both.
TEST_F(HouseNumberTest, ACornerHouseReadsFromEitherStreet) {
  CAddress* corner = Address(u"12\u0410/5", 1, 2);
  CAddress* plain = Address(u"7", 1, 2);
  const struct {
    CAddress* address;
    int32_t street;
    const char* seen;
  } cases[] = {{corner, 1, "12\u0410/5"}, {corner, 2, "5/12\u0410"}, {corner, 3, "5/12\u0410"},
               {plain, 2, "7"},           {Address(u"12-3", 1, 2), 2, "3-12"}};
  for (const auto& c : cases) {
    CString seen;
    EXPECT_TRUE(c.address->GetNumber(c.street, seen));
    EXPECT_EQ(Text(seen), c.seen);
  }
}

// Order goes by value first and by text among equal values: 10 follows 2, and "5-1" precedes "5/1"
// because '-' sorts before '/'. "x" has the value -1, so it comes first and is listed as odd.
// "40000" is listed as odd as well, since its side is taken from the held value 32767.
TEST_F(HouseNumberTest, StreetsSortAndSplitIntoSides) {
  const struct {
    std::initializer_list<const char16_t*> numbers;
    const char* sorted;
    const char* odd;
    const char* even;
  } cases[] = {
      {{u"2", u"10", u"2\u0430"}, "2 2\u0430 10", "", "2 2\u0430 10"},
      {{u"4", u"x", u"3", u"1"}, "x 1 3 4", "x 1 3", "4"},
      {{u"12B", u"12a", u"12A"}, "12a 12A 12B", "", "12a 12A 12B"},  // text order folds case
      {{u"5/2", u"5/1", u"5", u"5-1"}, "5 5-1 5/1 5/2", "5 5-1 5/1 5/2", ""},
      {{}, "", "", ""},
      {{u"40000", u"32768", u"9"}, "9 32768 40000", "9 32768 40000", ""},  // both held at 32767
  };
  for (const auto& c : cases) {
    CStreet* s = Street(c.numbers);
    SCOPED_TRACE(c.sorted);
    s->SortAddresses();
    EXPECT_EQ(Sorted(s), c.sorted);
    s->SortAddresses();  // a second sort changes nothing
    EXPECT_EQ(Sorted(s), c.sorted);
    EXPECT_EQ(Side(s, false), c.odd);
    EXPECT_EQ(Side(s, true), c.even);
    // A position equal to the count is already past the end and gives null. For the street without
    // numbers this is position 0.
    EXPECT_EQ(s->GetAddress(static_cast<uint32_t>(c.numbers.size())), nullptr);
    EXPECT_EQ(s->GetEvenAddress(99), nullptr);
    EXPECT_EQ(s->GetOddAddress(static_cast<uint32_t>(s->GetOddAddressCount())), nullptr);
  }
}

// The street has id 2, so a corner house whose second street is 2 counts here by its second part:
// "1/4" as 4 and "12А/5" as 5. By the first parts they would stand at 1 and 12.
TEST_F(HouseNumberTest, TheSecondStreetOfACornerHouseSortsByItsSecondPart) {
  CStreet* s = NewStreet();
  s->SetID(2);
  for (const char16_t* n : {u"3", u"6"}) s->GetAddresses()->DoAppend(Address(n, 2));
  s->GetAddresses()->DoAppend(Address(u"1/4", 1, 2));   // own number 4 here
  s->GetAddresses()->DoAppend(Address(u"12\u0410/5", 1, 2));  // own number 5
  EXPECT_EQ(Sorted(s), "3 6 1/4 12\u0410/5");  // unsorted: stored order
  s->SortAddresses();
  EXPECT_EQ(Sorted(s), "3 1/4 12\u0410/5 6");
  EXPECT_EQ(Side(s, true), "1/4 6");
  EXPECT_EQ(Side(s, false), "3 12\u0410/5");
}

TEST_F(HouseNumberTest, NumbersAreFoundByTextWithoutRegardToCase) {
  CStreet* s = Street({u"7", u"12A", u"12a", u"\u0431/1"});
  s->SortAddresses();
  CAddress* found = s->GetAddress(u"12a");
  ASSERT_NE(found, nullptr);
  CString text;
  found->GetNumber(text);
  EXPECT_EQ(Text(text), "12A");  // the first in stored order
  EXPECT_NE(s->GetAddress(u"\u0411/1"), nullptr);  // Cyrillic folds too
  // The whole text has to match; a number that merely begins with "12" is not found.
  EXPECT_EQ(s->GetAddress(u"12"), nullptr);
  EXPECT_EQ(NewStreet()->GetAddress(u"1"), nullptr);
  EXPECT_EQ(NewStreet()->GetAddressCount(), 0);
  EXPECT_EQ(NewStreet()->GetEvenAddressCount(), 0);
}

// Positions past 32767 are listed like any other, and lists built before addresses
// were added cover them once the count has changed.
TEST_F(HouseNumberTest, LongStreetsAreListedWholeAndListsFollowNewAddresses) {
  constexpr int kCount = 40000;
  CStreet* s = NewStreet();
  s->SetID(1);
  CAnyArray* addresses = s->GetAddresses();
  for (int i = kCount; i > 0; --i) {
    // The texts run from 1 to 30000, below the 16-bit limit, and 2 to 10001 occur twice: both i =
    // 40000 and i = 10000 give 10001.
    const std::u16string text = platform::FromUtf8(std::to_string(i % 30000 + 1));
    addresses->DoAppend(Address(text.c_str()));
  }
  s->SortAddresses();
  ASSERT_EQ(s->GetAddressCount(), kCount);
  int previous = 0, even = 0;
  for (uint32_t i = 0; i < kCount; ++i) {
    CAddress* a = s->GetAddress(i);
    ASSERT_NE(a, nullptr) << i;
    // Equal neighbours are allowed because of the repeated numbers.
    ASSERT_LE(previous, a->GetNumber1()) << i;
    previous = a->GetNumber1();
    even += previous % 2 == 0;
  }
  EXPECT_EQ(s->GetEvenAddressCount(), even);
  EXPECT_EQ(s->GetOddAddressCount(), kCount - even);
  // The even numbers are 15000 among 1 to 30000 and 5000 among the repeated ones, so 20000 remain
  // odd and the last odd position is 19999.
  EXPECT_NE(s->GetOddAddress(static_cast<uint32_t>(kCount - even - 1)), nullptr);

  CStreet* small = Street({u"5", u"3"});
  // Asking for the count builds the lists for two addresses; the two added below make them out of
  // date.
  EXPECT_EQ(small->GetOddAddressCount(), 2);
  small->GetAddresses()->DoAppend(Address(u"1"));
  small->GetAddresses()->DoAppend(Address(u"2"));
  // No sort is called here. The stored order is 5, 3, 1, 2, and the sorted answer comes from lists
  // rebuilt after the count went from two to four.
  EXPECT_EQ(Sorted(small), "1 2 3 5");
  EXPECT_EQ(small->GetOddAddressCount(), 3);
  EXPECT_EQ(Side(small, true), "2");
}

}  // namespace
}  // namespace gnx
