/*
 * Pins down the bytes in which values are stored and the way they are read back. Written puts a
 * value into a stream and returns its bytes, which are compared with fixed lists, so a change of
 * size, byte order or field order shows up even if writing and reading still agree with each
 * other. The last test reads values back, whole and cut short, on the rule that a failed read
 * leaves the value as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "gnx/boolean.h"
#include "gnx/date.h"
#include "gnx/float.h"
#include "gnx/integer.h"
#include "gnx/stream.h"
#include "gnx/time.h"
#include "gnx/timeinterval.h"
#include "gnx/timestamp.h"
#include "gnx/version.h"
#include "value_fixture.h"

namespace gnx {
namespace {

using StoredFormTest = testing::ValueTest;

std::vector<uint8_t> Bytes(const CStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.GetBuffer());
  // A stream without a buffer gives an empty list, with no arithmetic on a null pointer.
  return p ? std::vector<uint8_t>(p, p + s.GetSize()) : std::vector<uint8_t>();
}

std::vector<uint8_t> Written(CAnyDomain& value) {
  CStream s;
  EXPECT_TRUE(value.ObjectToBuffer(&s));
  // The stream must hold exactly the size the value announces.
  EXPECT_EQ(s.GetSize(), value.GetPreferredSize());
  return Bytes(s);
}

TEST_F(StoredFormTest, GoldenBytes) {
  CBoolean yes(true), no(false);
  CInteger integer(-2);
  CFloat real(1.5);
  CTime time;
  time.SetValue(23, 0, 0, 0, true);
  CTime noTime;
  CDate date;
  date.SetValue(2000, 3, 1);
  CTimestamp stamp;
  stamp.SetValue(2000, 3, 1, 23, 0, 0, 0, true);
  CTimeinterval interval;
  interval.SetTotalMilliseconds(-90 * 60000);
  using B = std::vector<uint8_t>;
  // Numbers are little-endian: -2 is FE and seven FF, 1.5 is the double 0x3FF8000000000000, a time
  // is its milliseconds (23 * 3,600,000 = 82,800,000) and a missing time is -1. The timestamp is
  // the date's four bytes followed by the time's.
  EXPECT_EQ(Written(yes), (B{1}));
  EXPECT_EQ(Written(no), (B{0}));
  EXPECT_EQ(Written(integer), (B{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Written(real), (B{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  EXPECT_EQ(Written(time), (B{0x80, 0x6D, 0xEF, 0x04}));  // 82,800,000
  EXPECT_EQ(Written(noTime), (B{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Written(date), (B{0x43, 0x24, 0x0B, 0x00}));  // 730,179
  EXPECT_EQ(Written(stamp), (B{0x43, 0x24, 0x0B, 0x00, 0x80, 0x6D, 0xEF, 0x04}));
  EXPECT_EQ(Written(interval), (B{0x40, 0x9A, 0xAD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(StoredFormTest, VersionIsOneHundredBytes) {
  CVersion v(2, 5, 1, CVersion::kBeta);
  CStream s;
  ASSERT_TRUE(v.ObjectToBuffer(&s));
  const std::vector<uint8_t> bytes = Bytes(s);
  ASSERT_EQ(bytes.size(), 100u);
  // Three numbers of 8 bytes and a style of 4, with beta as 2, make 28; the 72 bytes of empty
  // references bring it to 100.
  const std::vector<uint8_t> head = {2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
                                     1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 28), head);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.end()), std::vector<uint8_t>(72, 0));  // empty references

  CVersion back;
  // Writing moved the position to the end, and reading goes on from the position.
  s.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&s));
  EXPECT_EQ(Text(back.GetVersion()), u"2.5.1.b");

  CStream shorter;
  // One byte short: the numbers and the style are all there, yet none of them may be taken over.
  shorter.Write(bytes.data(), 99);
  shorter.Seek(0);
  CVersion untouched;
  EXPECT_FALSE(untouched.ObjectFromBuffer(&shorter));
  EXPECT_EQ(Text(untouched.GetVersion()), u"1.0.0");
}

// Every value reads back what it wrote, and a stream cut short anywhere leaves the
// value as it was and answers false.
TEST_F(StoredFormTest, RoundTripsAndTruncation) {
  // Functions that make objects, not objects, as each cut needs a fresh blank one.
  struct TKind {
    std::function<CAnyDomain*()> make;  // a value with something stored
    std::function<CAnyDomain*()> blank;
  };
  auto stamp = [] {
    auto* t = new CTimestamp;
    t->SetValue(2005, 7, 5, 14, 5, 9, 123, true);
    return t;
  };
  auto interval = [] {
    auto* t = new CTimeinterval;
    t->SetTotalMilliseconds(std::numeric_limits<int64_t>::min());
    return t;
  };
  auto time = [] {
    auto* t = new CTime;
    t->SetValue(1, 2, 3, 4, true);
    return t;
  };
  auto date = [] {
    auto* d = new CDate;
    d->SetValue(9999, 12, 31);
    return d;
  };
  TKind kinds[] = {
      {[] { return new CBoolean(true); }, [] { return new CBoolean; }},
      {[] { return new CInteger(std::numeric_limits<int64_t>::min()); }, [] { return new CInteger; }},
      {[] { return new CFloat(-0.1); }, [] { return new CFloat; }},
      {time, [] { return new CTime; }},
      {date, [] { return new CDate; }},
      {stamp, [] { return new CTimestamp; }},
      {interval, [] { return new CTimeinterval; }},
  };
  for (TKind& kind : kinds) {
    CAnyDomain* original = kind.make();
    CAnyDomain* copy = kind.blank();
    // Stays blank, as the measure of an unchanged value.
    CAnyDomain* reference = kind.blank();
    CStream s;
    ASSERT_TRUE(original->ObjectToBuffer(&s));
    const std::vector<uint8_t> bytes = Bytes(s);
    s.Seek(0);
    ASSERT_TRUE(copy->ObjectFromBuffer(&s));
    EXPECT_EQ(copy->Compare(original), 0);
    // The cuts run from an empty stream to one byte short: a value of 8 bytes is tried with
    // lengths 0 to 7.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      CStream shorter;
      shorter.Write(bytes.data(), static_cast<uint32_t>(cut));
      shorter.Seek(0);
      CAnyDomain* target = kind.blank();
      EXPECT_FALSE(target->ObjectFromBuffer(&shorter)) << cut;
      EXPECT_EQ(target->Compare(reference), 0) << cut;  // unchanged
      delete target;
    }
    delete original;
    delete copy;
    delete reference;
  }
}

}  // namespace
}  // namespace gnx
